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
#include "link/wait.h"

class QWidget;

namespace vesk {

class WaitDiscipline : public QObject {
 public:
  // MAYACT tells whether a widget of the program's own windows may take input while an
  // operation runs; the open question (a modal window) always may.
  // HOST: the drive's link whose waits serve the window (its clock and running operation).
  WaitDiscipline(WaitHost& host, std::function<bool(QWidget*)> mayAct, QObject* parent);
  ~WaitDiscipline() override;

  // The pump of every wait: handles every pending event once.
  void pump();

  // A change of the whole window's look while an operation runs (its busy switch) is repainted in
  // one piece otherwise, longer than a request and its answer take on the fastest line. The
  // widgets of each of SLICES are repainted later instead, one slice at each repaint after the
  // window's own, each in a wait of the exchange. Nothing is put off while no operation runs,
  // and whatever is left goes at once when the operation ends or a repaint comes outside a wait.
  void repaintInSlices(const std::vector<std::vector<QWidget*>>& slices);
  // What is left of the slices, repainted now (the operation has ended).
  void repaintAllSlices();

  // Live values are repainted at most this often while an operation runs (20 times a second:
  // as often as the eye follows a needle, and every repaint costs the next request its time).
  static constexpr int kRepaintMs = 50;
  // A poll's bar moves at most this often: each move is a repaint of its own otherwise.
  static constexpr int kBarMoveMs = 2 * kRepaintMs;
  // A live number's text changes at most this often: faster than that no one reads it, and each
  // new text is laid out and drawn anew with the field and the group under it.
  static constexpr int kLiveTextMs = 2 * kRepaintMs;
  // The serve after an answer is left out when a wait served the window less than this long ago
  // (a request and its answer take a few ms at the fast lines, and a wait serves every slice of
  // a slow one): no click waits longer than half a repaint's period for it.
  static constexpr int kAfterAnswerServeMs = kRepaintMs / 2;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  bool refused(QObject* watched, QEvent* e) const;
  bool holdRepaint(QWidget* window);
  void tick();
  void releaseRepaints();
  void repaintNextSlice();

  WaitHost& host_;
  std::function<bool(QWidget*)> mayAct_;
  NotBefore nextPaint_;
  QTimer tick_;  // lets the held repaints go when the clock allows
  int64_t servedAt_ = -1;  // the clock's millisecond in which the window was last served
  int64_t waitServedAt_ = -1;  // the same, by a wait of the exchange
  bool skipped_ = false;  // the last serve was left out
  bool waitedOnce_ = false;  // the tick found no wait to repaint in and gave the operation another
  std::vector<QPointer<QWidget>> held_;  // windows whose repaint waits for the clock
  std::vector<QPointer<QWidget>> released_;  // windows whose repaint the clock's tick let go
  std::vector<std::vector<QPointer<QWidget>>> slices_;  // put off, with their updates off
  bool repainted_ = false;  // a window repainted while the window was served
};

// A value that changes with the answers, put on its widget at most once per EVERYMS: a widget
// given a new value lays it out and repaints it at once, while the window shows only the last
// one before a repaint. What is held back is put at the next change the clock lets through, by
// flushIfDue() once the clock allows, or by flush() (the end of an operation, a message).
template <class Value>
class LiveValue {
 public:
  LiveValue(Clock& clock, std::function<Value()> shown, std::function<void(const Value&)> show, int everyMs)
      : clock_(clock), shown_(std::move(shown)), show_(std::move(show)), everyMs_(everyMs) {}
  void set(const Value& v) {
    held_ = v;
    if (next_.passed()) flush();
  }
  void flushIfDue() {
    if (held_ && next_.passed()) flush();
  }
  void flush() {
    if (!held_) return;
    if (shown_() != *held_) {
      show_(*held_);
      next_.set(clock_, everyMs_);
    }
    held_.reset();
  }

 private:
  Clock& clock_;
  std::function<Value()> shown_;
  std::function<void(const Value&)> show_;
  int everyMs_;
  std::optional<Value> held_;
  NotBefore next_;
};

// A live number's text, set at most once per kLiveTextMs.
template <class Field>
class LiveText : public LiveValue<QString> {
 public:
  LiveText(Clock& clock, Field* field)
      : LiveValue<QString>(clock, [field] { return field->text(); }, [field](const QString& t) { field->setText(t); },
                           WaitDiscipline::kLiveTextMs) {}
};

}  // namespace vesk
