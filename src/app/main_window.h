// The main window: tool bar, pages and the frame's start-up and shutdown. Handlers stay
// thin and call the logic in the model, link, param and monitor folders.
#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <array>
#include <functional>
#include <set>
#include <map>
#include <memory>
#include <vector>
#include <string>

#include "drive/drive_session.h"
#include "frame_dialogs/prompts.h"

class QCheckBox;
class QColorDialog;
class QComboBox;
class QCustomPlot;
class QCPAxis;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace vesk {

class TLed;
class MeasureChart;
class WaitDiscipline;
template <class Value>
class LiveValue;
class HidBackend;
class HidPort;

// The colour swatches of each measurement channel 1..8: the one in the live channel groups and
// the one in the file group.
inline constexpr const char* kChannelSwatches[9][2] = {{"", ""},
                                                       {"lab_ma1", "Lab_da1"}, {"lab_ma2", "Lab_da2"},
                                                       {"lab_ma3", "Lab_da3"}, {"lab_ma4", "Lab_da4"},
                                                       {"Lab_Md1", "Lab_dd1"}, {"lab_md2", "Lab_dd2"},
                                                       {"lab_md3", "Lab_dd3"}, {"Lab_md4", "Lab_dd4"}};

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  // The window holds the drive session the program made: it calls it and paints what it returns.
  explicit TForm1(DriveSession& session, QWidget* parent = nullptr);
  ~TForm1() override;

  // Life cycle.
  void FormCreate(const QStringList& args);
  void FormActivate();
  void FormClose();
  // A signal to end the program (SIGTERM, SIGINT, SIGHUP): the running operation ends as if
  // cancelled, then the window closes as usual, without a question nobody would answer.
  void EndOnSignal();

  // The handlers: each control's entry point, as its signal or input calls it.
  // Tool bar.
  void SB_EndeClick();
  void SP_LogoClick();
  void SB_NewClick();
  void SB_SetupClick();
  // Prints the parameter list after the print dialog (main_window_print.cpp).
  void SB_PrintClick();
  void SB_SaveClick();
  void SB_LoadClick();
  // The parameter lists.
  void Butt_AlleClick();
  void LVDblClick();
  void LV_SBUDblClick();
  void LV_HydrDblClick();
  void Butt_InfoClick();
  void Butt_motorClick();
  // A right click on a row of the parameter list shows its help picture.
  void LVMouseDown(Qt::MouseButton button);
  // The drive link: USB adapter, single-telegram page.
  void HidCtlDeviceChange();
  void BB_SendClick();
  void CB_PKWChange();
  // Transfers with the drive and the drive-information readers.
  void BB_WriteallClick();
  void BB_ReadallClick();
  void BB_TypClick();
  void B_FehlerClick();
  void B_BetriebClick();
  // Status monitor and DCP page.
  void AktuellChange();
  void B_AbfrageClick();
  void B_DCP_AbfrageClick();
  // Measurement page: channels, recorder, chart, measurement files and scaling.
  void BB_RX_PNVClick();
  void CBA_DClick();
  void A_Edit_Change(int combo);  // analog combo 0..3
  void BB_MessClick();
  void GitterClick();
  void BB_NormClick();
  void RBPANClick();
  void RBZoomWindPosClick();
  void RBZoomClick();
  void RBZoomPanOffClick();
  void RBMessungClick();
  // Chart mouse, in the data units of the active layer.
  void c1MouseDown(double x);
  void c1MouseMoveInChart(double x, double y);
  void c1ScalesRendered();
  void AnzeigeClick(int channel);  // CBAA1..8 as channel 1..8
  void BB_NewClick();
  void BB_SkalClick();
  void BB_SkalDClick();
  void Lab_dd1Click(int channel);  // a colour label of channel 1..8
  void BB_SaveClick();
  void BB_LoadClick();

  // Procedures the window's own paths call, reached from outside only to check them alone.
  void UpdateToolbar();
  void ApplyIoLabels(bool hyd);
  void EnableRecordingControls(bool enable);
  // Whether W may take input while a drive operation runs: the button that stops the running
  // poll or recording (or starts the status monitor inside a DCP query), the page tabs while
  // pages may change, the window's own close, and during a recording the chart page's controls
  // that work on the samples so far (mouse modes, zoom all, grid, the chart, save).
  bool MayActDuringOperation(QWidget* w) const;

  // Component lookup by name.
  template <class T>
  T* w(const char* name) const { return findChild<T*>(QString::fromLatin1(name)); }
  QWidget* page(const char* name) const;
  bool pageTabVisible(const char* name) const;
  // The chart with its layers' scales.
  MeasureChart* chart() const { return Chart; }
  // Where a click on the custom logo leads (empty: no custom logo).
  const std::string& logoTarget() const { return LogoTarget; }

  // Component tables, filled at the first activation; the painted pages are read through them.
  std::array<TLed*, 32> StatusBitLeds{};
  std::array<TLed*, 7> StateLeds{};
  std::array<TLed*, 10> InputLeds{};
  std::array<TLed*, 10> OutputLeds{};
  std::array<TLed*, 16> DcpCmdLeds{};
  std::array<TLed*, 24> DcpStatLeds{};
  std::array<QComboBox*, 4> AnaSignalCombos{};
  std::array<QComboBox*, 4> DigSignalCombos{};
  std::array<QCheckBox*, 4> AnaChannelChecks{};
  std::array<QCheckBox*, 4> DigChannelChecks{};
  std::array<QLabel*, 9> ValueLabels{};  // 1..8
  std::vector<std::string> DevListBox;  // the HID devices seen at the last device change

 protected:
  void closeEvent(QCloseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  // The window's size as designed; smaller only where the screen has less room.
  static constexpr QSize kDesignSize{1040, 770};

  // Helpers every feature uses.
  int MessageDialog(const std::string& text, TMsgDlgType type, unsigned buttons);
  void SetUiEnabled(bool enable);
  // Pumps pending window messages once: every event, at once.
  void ProcessMessages();

  // The parameter set and its lists.
  bool AskSaveIfModified();
  void LoadMasterIntoList();
  void ClearDriveData(bool freeDescriptions);
  void FillParamList(bool selectFirst);
  // A value list's rows (number, value) into the emptied list: no description names them.
  void FillValueListRows(const std::vector<std::pair<int32_t, int32_t>>& rows);
  void ShowListMode();
  void FindParamOfSelectedItem();
  void ClampSpeedParams();
  void ShowFaultLogs();
  void ShowOperatingData();
  void ShowTypeData();

  // Status monitor and DCP page.
  void StatusPoll();
  void RunDcpQuery();
  // A poll's button and activity bar as running or stopped.
  void ShowPollRunning(const char* buttonName, const char* barName, bool running);
  void FillSignalCombos();
  void ShowMotorSpeed();

  // Measurement page.
  void ReadChannelControls();
  void RunMeasurement();
  void NeuerGraph(bool autoRange);
  void PlaceTrackLabels();
  // A recording that holds samples no file has received yet.
  bool RecordingUnsaved() const;
  // The question before a close drops an unsaved recording: save, discard or keep it (Esc).
  // True when the close must not go on.
  bool AskSaveRecording();
  // No time-cursor distance stands beside a chart it was not measured on.
  void ResetTimeCursor();
  MeasureChart* Chart = nullptr;
  QColorDialog* ColorDialog = nullptr;

  void setPageTabVisible(const char* name, bool visible);

  // Component tables the window alone uses.
  QPixmap LedOff, LedOn;
  std::array<QLabel*, 8> LiveValueLabels{};
  std::array<QLabel*, 8> FileValueLabels{};
  std::array<QLabel*, 4> DigTrackLabels{};
  std::array<QRadioButton*, 5> GridRadios{};
  std::array<QCheckBox*, 8> FileChannelChecks{};
  std::array<QLineEdit*, 8> FileChannelNames{};

  // The chart and its layers' scales (index 1..10).
  QCustomPlot* c1 = nullptr;
  std::array<QCPAxis*, 11> LayerX{};
  std::array<QCPAxis*, 11> LayerY{};

  bool FirstActivate = true;
  std::string LogoTarget;
  int LanguageCountAtStart = 0;

  void BuildUi();
  // Sizes and places the window within the screen's available area.
  void FitToScreen();
  // Draws the tool bar's icons in a colour that stands out from the buttons of the skin.
  void RefreshToolIcons();
  static constexpr const char* kStandardIconProperty = "standardIcon";
  void ConnectParamPage();
  void ConnectLink();
  void ConnectOperations();
  // A close asked for while an operation ran: it goes on once the operation has ended.
  bool pendingClose_ = false;
  // The answer to the recording's save question given while the recording ran; the close
  // that goes on once it has ended acts on it without asking again.
  int recordingCloseAnswer_ = 0;
  static constexpr int kRecordingCloseAsked = -1;  // the question is open
  int progressMaxBeforeMarquee_ = 100;  // the bar's range while it shows a marquee
  // The transfer bar's position, put on the bar on the repaint clock rather than after every
  // telegram; what it holds back goes at the end, at a message and whenever the bar changes.
  std::unique_ptr<LiveValue<int>> transferBar_;
  void ShowTransferBar();
  // How many samples of the current recording the last save wrote.
  size_t savedSamples_ = 0;
  DriveSession& session_;
  // The session's recording, which the page starts; the chart drawn after it breaks its traces
  // at its gaps.
  Recording& recording_;
  // Tool-bar buttons a recording disabled, with the state they had before it.
  std::map<std::string, bool> toolsBeforeRecording_;
  void OperationsEnded();
  WaitDiscipline* waits_ = nullptr;
  void ConnectMeasure();
  // The recording's painter on the page (main_window_measure.cpp).
  class LivePainter;
  HidBackend* hid_ = nullptr;            // the session's HID layer, else hidapi
  std::unique_ptr<HidPort> hidDevice_;  // the adapter in use
  std::string hidPath_;                 // its node
  std::string lastAdapter_;             // the identity of the adapter used last (AdapterIdentity)
  std::set<std::string> othersNamed_;   // the maker's other adapters present, each named once
  bool hidAccessReported_ = false;      // an adapter we may not open was reported this run
  // What the adapter's changes have to say, composed when said: in the window's language, once
  // start-up has loaded it, and between operations, never in the middle of one.
  std::vector<std::pair<std::function<std::string()>, TMsgDlgType>> adapterNotes_;
  void SayAdapterNotes();
  void EditIndexedRow(const char* listName);
  // Empties the description list and every view of it after a failed load.
  void DropParamSet();
  bool eventFilter(QObject* watched, QEvent* event) override;
  void BuildTables();
  void PaintChannelColours();
  // Names the serial devices that found no free COM number, each once per run.
  void ReportUnnumberedPorts();
  // The chosen language on every window (ApplyLanguage), then on the displays of this one
  // that build texts of their own.
  // Loads and applies the chosen language; false when its section gave no texts.
  bool ShowLanguage();
  bool closed_ = false;
};

}  // namespace vesk
