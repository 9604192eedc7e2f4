// The window's side of every wait on the drive. While an operation runs (transfer, reader, poll,
// recording), every event is handled at once and nothing is put off: input reaches only the
// controls that may act during the operation and is dropped everywhere else, so no click is
// replayed when the operation ends; the window repaints on a clock instead of after every
// telegram, and where possible while the exchange waits anyway.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "link/clock.h"

class QWidget;

namespace vesk {

class WaitDiscipline : public QObject {
 public:
  // MAYACT tells whether a widget of the program's own windows may take input while an
  // operation runs; the open question (a modal window) always may.
  WaitDiscipline(std::function<bool(QWidget*)> mayAct, QObject* parent);
  ~WaitDiscipline() override;

  // The pump of every wait: handles every pending event once.
  void pump();

  // Live values are repainted at most this often while an operation runs (20 times a second:
  // as often as the eye follows a needle, and every repaint costs the next request its time).
  static constexpr int kRepaintMs = 50;
  // A poll's bar moves at most this often: each move is a repaint of its own otherwise.
  static constexpr int kBarMoveMs = 2 * kRepaintMs;
  // A live number's text changes at most this often: faster than that no one reads it, and each
  // new text is laid out and drawn anew with the field and the group under it.
  static constexpr int kLiveTextMs = 2 * kRepaintMs;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool refused(QObject* watched, QEvent* e) const;
  bool holdRepaint(QWidget* window);
  void tick();
  void releaseRepaints();

  std::function<bool(QWidget*)> mayAct_;
  NotBefore nextPaint_;
  QTimer tick_;  // lets the held repaints go when the clock allows
  int64_t servedAt_ = -1;  // the clock's millisecond in which the window was last served
  bool skipped_ = false;  // the last serve was left out
  bool waitedOnce_ = false;  // the tick found no wait to repaint in and gave the operation another
  std::vector<QPointer<QWidget>> held_;  // windows whose repaint waits for the clock
  std::vector<QPointer<QWidget>> released_;  // windows whose repaint the clock's tick let go
};

// A text that changes with the answers, set at most once per kLiveTextMs: a field given a new
// text lays it out anew at once, while the window shows only the last one before a repaint.
// What is held back is set at the next change the clock lets through, or by flush().
template <class Field>
class LiveText {
 public:
  explicit LiveText(Field* field) : field_(field) {}
  void set(const QString& text) {
    held_ = text;
    if (next_.passed()) flush();
  }
  void flush() {
    if (!held_) return;
    if (field_->text() != *held_) {
      field_->setText(*held_);
      next_.set(WaitDiscipline::kLiveTextMs);
    }
    held_.reset();
  }

 private:
  Field* field_;
  std::optional<QString> held_;
  NotBefore next_;
};

}  // namespace vesk
