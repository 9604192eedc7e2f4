#include "app/wait_discipline.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "link/exchange.h"
#include "link/operation.h"
#include "link/wait.h"

namespace vesk {

namespace {
// Events by which the user acts on a control. A mouse move acts only while a button is held
// (a drag); plain moves keep hover and tool tips alive.
bool isUserInput(const QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    case QEvent::MouseMove:
      return static_cast<const QMouseEvent*>(e)->buttons() != Qt::NoButton;
    default:
      return false;
  }
}
}  // namespace

WaitDiscipline::WaitDiscipline(WaitHost& host, std::function<bool(QWidget*)> mayAct, QObject* parent)
    : QObject(parent), host_(host), mayAct_(std::move(mayAct)) {
  tick_.setSingleShot(true);
  connect(&tick_, &QTimer::timeout, this, &WaitDiscipline::tick);
  qApp->installEventFilter(this);
}

WaitDiscipline::~WaitDiscipline() {
  qApp->removeEventFilter(this);
  repaintAllSlices();
}

// No flags: input excluded here would only be kept and handed out at a later pump (a click
// replayed after the operation, the window manager's close held back to its end). What may not
// act is dropped by the filter instead.
void WaitDiscipline::pump() {
  // A transfer serves the window after each answer, and the next request's wait serves it again
  // while the line carries the request, where it costs the exchange nothing; between the two it
  // only delays the request. Left out while a wait served the window a moment ago: what
  // came in is taken at the next wait within the moment, and a repaint never goes here anyway.
  if (host_.ServingAfterAnswer() && waitServedAt_ >= 0 && host_.NowMs() - waitServedAt_ < kAfterAnswerServeMs) return;
  if (host_.ServingWhileWaiting()) {
    // Repaints held for a wait go now, within it.
    if (!held_.empty() && nextPaint_.passed()) releaseRepaints();
    // A wait begun the moment the window was served, with no repaint to let go, finds nothing
    // to do but what came in since: a poll serves the window after each pass and its next
    // request's wait follows at once. That serve is left out once (what came in is taken at
    // the next serve, one exchange on); a wait that goes on serves at its next slice.
    else if (!skipped_ && servedAt_ == host_.NowMs()) {
      skipped_ = true;
      return;
    }
  }
  skipped_ = false;
  repainted_ = false;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  servedAt_ = host_.NowMs();
  if (host_.ServingWhileWaiting()) waitServedAt_ = servedAt_;
  // The next slice waits for the clock's next repaint, in a wait of its own.
  if (repainted_ && host_.ServingWhileWaiting()) repaintNextSlice();
}

void WaitDiscipline::repaintInSlices(const std::vector<std::vector<QWidget*>>& slices) {
  if (host_.RunningOperations() == 0) return;
  for (const std::vector<QWidget*>& slice : slices) {
    std::vector<QPointer<QWidget>> off;
    for (QWidget* w : slice)
      if (w && w->isVisible() && w->updatesEnabled()) w->setUpdatesEnabled(false), off.emplace_back(w);
    if (!off.empty()) slices_.push_back(std::move(off));
  }
}

void WaitDiscipline::repaintNextSlice() {
  if (slices_.empty()) return;
  const std::vector<QPointer<QWidget>> slice = std::move(slices_.front());
  slices_.erase(slices_.begin());
  for (const QPointer<QWidget>& w : slice)
    if (w) w->setUpdatesEnabled(true);  // repaints it whole
}

void WaitDiscipline::repaintAllSlices() {
  while (!slices_.empty()) repaintNextSlice();
}

bool WaitDiscipline::refused(QObject* watched, QEvent* e) const {
  if (!isUserInput(e)) return false;
  // Input for a window as a whole reaches its widgets next; it is judged there.
  if (!watched->isWidgetType()) return e->type() == QEvent::Shortcut;
  auto* w = static_cast<QWidget*>(watched);
  // The question the operation asks (retry, cancel) is answered in its own window.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && (modal == w || modal->isAncestorOf(w)))
    return false;
  return !mayAct_(w);
}

bool WaitDiscipline::eventFilter(QObject* watched, QEvent* e) {
  if (host_.RunningOperations() == 0) {
    repaintAllSlices();
    // A repaint let go near an operation's end may be shown by another one after it: the window
    // painted, nothing of the release may let the next operation's first repaint through
    // between an answer and the next request.
    if (e->type() == QEvent::UpdateRequest && !released_.empty())
      released_.erase(std::remove(released_.begin(), released_.end(), watched), released_.end());
    return false;
  }
  if (refused(watched, e)) {
    e->accept();  // dropped for good: nothing passes it on to a parent or keeps it for later
    return true;
  }
  if (e->type() == QEvent::UpdateRequest && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
    return holdRepaint(static_cast<QWidget*>(watched));
  return false;
}

// Each answer changes the values at once; the window shows them at the next tick of the clock,
// from a wait of the exchange (the pause before a request, the line carrying one): there the
// repaint takes no time from the exchange, between an answer and the next request it would.
bool WaitDiscipline::holdRepaint(QWidget* window) {
  // The released repaints go through, whatever the clock says (a clock a test moves may not
  // have moved since).
  if (const auto it = std::find(released_.begin(), released_.end(), window); it != released_.end()) {
    released_.erase(it);
    // Outside a wait no exchange waits for the rest either.
    if (host_.ServingWhileWaiting()) repainted_ = true;
    else repaintAllSlices();
    return false;
  }
  const auto heldAt = std::find(held_.begin(), held_.end(), window);
  if (nextPaint_.passed() && host_.ServingWhileWaiting()) {
    nextPaint_.set(host_.clock(), kRepaintMs);
    repainted_ = true;
    // This repaint shows all the window had waiting: the tick has nothing left to show, and
    // a second repaint right after this one would only cost the next request its time.
    if (heldAt != held_.end()) held_.erase(heldAt);
    if (held_.empty()) tick_.stop(), waitedOnce_ = false;
    return false;
  }
  if (heldAt == held_.end()) {
    held_.emplace_back(window);
    if (!tick_.isActive()) tick_.start(static_cast<int>(nextPaint_.remainingMs()));
  }
  return true;
}

void WaitDiscipline::tick() {
  // An operation with no wait in this tick (its telegrams back to back) is given one more for
  // it; then the window repaints wherever it stands.
  if (host_.RunningOperations() > 0 && !host_.ServingWhileWaiting() && !waitedOnce_) {
    waitedOnce_ = true;
    tick_.start(kRepaintMs);
    return;
  }
  releaseRepaints();
}

void WaitDiscipline::releaseRepaints() {
  tick_.stop();
  waitedOnce_ = false;
  released_ = std::exchange(held_, {});
  nextPaint_.set(host_.clock(), kRepaintMs);
  for (const QPointer<QWidget>& w : released_)
    if (w) QCoreApplication::postEvent(w, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
}

}  // namespace vesk
