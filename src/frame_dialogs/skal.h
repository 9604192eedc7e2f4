// The scaling dialog: minimum and maximum of the four analog chart scales.
#pragma once

#include <array>
#include <string>

#include "frame_dialogs/dialog_base.h"

class QCPAxis;
class QGroupBox;

namespace vesk {

class TNumIO;

class TFrm_skal : public VeskDialog {
  Q_OBJECT
 public:
  explicit TFrm_skal(QWidget* parent = nullptr);
  // Fills the fields from the scales' ranges and the unit labels from the channels shown.
  void FormActivate() override;
  // Writes all eight fields into the scales and closes.
  void B_OkClick();

  // The y scales of the chart's analog layers 1..4, which the dialog edits.
  std::array<QCPAxis*, 5> Scales{};
  // The unit of each scale's channel, as the chart shows it (a loaded file's or the live one).
  std::array<std::string, 5> Units{};
  QGroupBox* GB1;
  std::array<QLabel*, 5> ChannelTitles{};   // l1..l4 (index 1..4)
  std::array<TNumIO*, 5> SkalMinFields{};   // N1, N3, N5, N7
  std::array<TNumIO*, 5> SkalMaxFields{};   // N2, N4, N6, N8
  std::array<QLabel*, 5> UnitMin{};         // L1n, L2n, L3n, l4n
  std::array<QLabel*, 5> UnitMax{};         // L1x, L2x, l3x, l4x
};

}  // namespace vesk
