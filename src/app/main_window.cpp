#include "app/main_window.h"

#include <cmath>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <qcustomplot.h>

#include "app/apply_language.h"
#include "app/measure_chart.h"
#include "app/wait_discipline.h"
#include "app/windows.h"
#include "frame_dialogs/disclaimer.h"
#include "frame_dialogs/setup.h"
#include "link/com_manager.h"
#include "drive/session.h"
#include "link/exchange.h"
#include "platform/hid_adapter.h"
#include "base/conv.h"
#include "model/global.h"
#include "model/reference_files.h"
#include "model/text_file.h"
#include "frame_dialogs/param_dialogs.h"
#include "platform/desktop.h"
#include "base/paths.h"
#include "platform/skins.h"
#include "platform/widgets.h"

namespace vesk {

namespace {
// The settings folder an acceptance kept aside stands for: the folder in use, or the one
// that could not be made.
std::string SettingsFolderKey() {
  return !Frame.SettingsFolder.empty() ? Frame.SettingsFolder : SettingsFolderFailure().folder;
}

constexpr const char* kNoLanguageMessage = "No Language-Files!!\rProgram could not start!";


void paintSwatch(QLabel* l, int32_t ref) {
  if (!l) return;
  QPalette pal = l->palette();
  pal.setColor(QPalette::Window, ColourFromRef(ref));
  l->setPalette(pal);
  l->setAutoFillBackground(true);
}
}  // namespace

namespace {
// Return and Enter press the focused button of the window as Space does (a dialog's buttons do
// so of their own). The key is handed on as Space, so it goes every way Space goes.
class ReturnAsSpace : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) ||
        (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    QKeyEvent space(e->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), k->isAutoRepeat());
    QCoreApplication::sendEvent(watched, &space);
    return true;
  }
};
}  // namespace

TForm1::TForm1(DriveSession& session, QWidget* parent)
    : QMainWindow(parent), session_(session), recording_(session.recording) {
  BuildUi();
  // A page whose tab is hidden is not shown, whoever asks for it: the page shown before stays.
  // Its tab is disabled too, so the keys that step through the tabs pass it by.
  auto* tabs = w<QTabWidget>("Aktuell");
  connect(tabs, &QTabWidget::currentChanged, this, [tabs, shown = QPointer<QWidget>(tabs->currentWidget())](int i) mutable {
    if (i >= 0 && !tabs->isTabVisible(i) && shown && tabs->indexOf(shown) >= 0) tabs->setCurrentWidget(shown);
    else shown = tabs->currentWidget();
  });
  waits_ = new WaitDiscipline(session_, [this](QWidget* w) { return MayActDuringOperation(w); }, this);
  connect(w<QToolButton>("SB_Ende"), &QToolButton::clicked, this, &TForm1::SB_EndeClick);
  connect(w<QToolButton>("SP_Logo"), &QToolButton::clicked, this, &TForm1::SP_LogoClick);
  connect(w<QToolButton>("SB_New"), &QToolButton::clicked, this, &TForm1::SB_NewClick);
  connect(w<QToolButton>("SB_Setup"), &QToolButton::clicked, this, &TForm1::SB_SetupClick);
  connect(w<QToolButton>("SB_Print"), &QToolButton::clicked, this, &TForm1::SB_PrintClick);
  connect(w<QPushButton>("BB_RX_PNV"), &QPushButton::clicked, this, &TForm1::BB_RX_PNVClick);
  ConnectParamPage();
  ConnectLink();
  ConnectOperations();
  ConnectMeasure();
  auto* returnAsSpace = new ReturnAsSpace(this);
  for (QAbstractButton* b : findChildren<QAbstractButton*>())
    if (qobject_cast<QPushButton*>(b) || qobject_cast<QToolButton*>(b)) b->installEventFilter(returnAsSpace);
}

TForm1::~TForm1() {
  transferBar_.reset();
  // The drive view calls into this window: none of it may outlive it.
  session_.SetAdapter(nullptr, {});
  session_.view = {};
}

QWidget* TForm1::page(const char* name) const { return w<QWidget>(name); }

void TForm1::setPageTabVisible(const char* name, bool visible) {
  auto* tabs = w<QTabWidget>("Aktuell");
  const int i = tabs->indexOf(page(name));
  if (i < 0) return;
  tabs->setTabVisible(i, visible);
  // Only the tab is disabled (its page keeps its state); a recording keeps every other tab
  // disabled until it ends.
  tabs->tabBar()->setTabEnabled(i, visible && (!session_.Link.MessungAktiv || tabs->widget(i) == page("TS_Graf")));
}

bool TForm1::pageTabVisible(const char* name) const {
  auto* tabs = w<QTabWidget>("Aktuell");
  const int i = tabs->indexOf(page(name));
  return i >= 0 && tabs->isTabVisible(i);
}

void TForm1::FormCreate(const QStringList& args) {
  auto* tabs = w<QTabWidget>("Aktuell");
  tabs->setCurrentWidget(page("TS_Para"));
  Frame.BaseTitle = kBaseTitle;
  setWindowTitle(QString::fromStdString(Frame.BaseTitle));
  Frame.WorkFolder = CurrentFolder();
  Frame.SettingsFolder = GetSettingsFolder();
  Frame.LastFolder = Frame.WorkFolder;

  session_.SerCom.Registry().EnumerateComPorts(kOfferedPorts);
  LoadSettings(Frame.SettingsFolder);
  ApplyDefaultChannelColours(CfgRec);
  PaintChannelColours();
  ApplySkin(CfgRec.Face);
  SetHintsEnabled(CfgRec.Hilfen);

  FirstActivate = true;
  Descriptions.clear();
  session_.DumpOn = false;
  for (int k = 1; k <= 3 && k < args.size(); ++k)
    if (args[k].toUpper() == "D") session_.DumpOn = true;
  if (session_.DumpOn) session_.OpenTrace(JoinPath(Frame.WorkFolder, "Dump.txt"));

  auto* logo = w<TLogoButton>("SP_Logo");
  // The picture goes through the same check as every file read: a link to a device or a
  // huge file is no logo.
  if (ExistsNoCase(Frame.WorkFolder, "Logo.txt") && ExistsNoCase(Frame.WorkFolder, "logo.bmp") &&
      CheckReadableFile(ResolveNoCase(Frame.WorkFolder, "logo.bmp"))) {
    logo->setPicture(QPixmap(QString::fromStdString(ResolveNoCase(Frame.WorkFolder, "logo.bmp"))));
    logo->setEnabled(true);
    std::vector<std::string> lines;
    ReadTextLines(ResolveNoCase(Frame.WorkFolder, "Logo.txt"), lines);
    LogoTarget = lines.empty() ? std::string() : lines.front();
    Frame.CustomLogo = true;
  }

  auto* panel = w<QWidget>("P_Balken");
  panel->move(qMax(0, (width() - panel->width()) / 2), 328);
  panel->raise();
  Recorder.DatenVorhanden = false;
  setPageTabVisible("TS_SBU", false);
  setPageTabVisible("TS_Hydr", false);

  FitToScreen();
}

void TForm1::FitToScreen() {
  const QScreen* s = screen();
  if (!s) return;
  // The design size where the screen has room for it, else the screen's available area; the
  // pages scroll then. Centred, never past the top-left corner.
  const QRect avail = s->availableGeometry();
  resize(std::min(kDesignSize.width(), avail.width()), std::min(kDesignSize.height(), avail.height()));
  QPoint at = avail.center() - rect().center();
  at.setX(std::max(at.x(), avail.left()));
  at.setY(std::max(at.y(), avail.top()));
  move(at);
}

void TForm1::PaintChannelColours() {
  for (int k = 1; k <= 8; ++k)
    for (const char* name : kChannelSwatches[k]) paintSwatch(w<QLabel>(name), CfgRec.CH[k].Farbe);
  for (int k = 1; k <= 4; ++k) {
    QCPAxis* y = LayerY[k];
    const QColor c = ColourFromRef(CfgRec.CH[k].Farbe);
    y->setBasePen(QPen(c));
    y->setTickPen(QPen(c));
    y->setSubTickPen(QPen(c));
    y->setTickLabelColor(c);
    y->setLabelColor(c);
  }
}

void TForm1::BuildTables() {
  LedOff = LedImage(0);
  LedOn = LedImage(1);
  auto led = [this](const QString& n) { return findChild<TLed*>(n); };
  static const char* const statusNames[32] = {
      "Led0",  "Led1",  "led2",  "led3",  "led4",  "led5",  "led6",  "led7",  "led8",  "led9",  "led10",
      "led11", "led12", "led13", "led14", "led15", "led16", "led17", "led18", "led19", "led20", "led21",
      "led22", "led23", "led24", "led25", "led26", "led27", "LEd28", "LEd29", "LED30", "LED31"};
  for (int k = 0; k < 32; ++k) StatusBitLeds[k] = led(statusNames[k]);
  static const char* const stateNames[7] = {"LED_S1", "LED_S2", "LED_s3", "LED_S4", "LED_S5", "LED_S6", "LED_S7"};
  for (int k = 0; k < 7; ++k) StateLeds[k] = led(stateNames[k]);
  for (int k = 0; k < 10; ++k) {
    InputLeds[k] = led(QString("LED_I%1").arg(k + 1));
    OutputLeds[k] = led(QString("LED_O%1").arg(k + 1));
  }
  for (int k = 0; k < 8; ++k) {
    DcpCmdLeds[k] = led(QString("LED_DCP_C0%1").arg(k));
    DcpCmdLeds[8 + k] = led(QString("LED_DCP_C3%1").arg(k));
    DcpStatLeds[k] = led(QString("LED_DCP_S1%1").arg(k));
    DcpStatLeds[8 + k] = led(QString("LED_DCP_S2%1").arg(k));
    DcpStatLeds[16 + k] = led(QString("LED_DCP_S3%1").arg(k));
  }
  for (int k = 0; k < 4; ++k) {
    AnaSignalCombos[k] = findChild<QComboBox*>(QString("CB_A%1").arg(k + 1));
    DigSignalCombos[k] = findChild<QComboBox*>(QString("CB_D%1").arg(k + 1));
    AnaChannelChecks[k] = findChild<QCheckBox*>(QString("CBA%1").arg(k + 1));
    DigChannelChecks[k] = findChild<QCheckBox*>(QString("CBD%1").arg(k + 1));
    LiveValueLabels[k] = findChild<QLabel*>(QString("LA%1").arg(k + 1));
    LiveValueLabels[4 + k] = findChild<QLabel*>(QString("LD%1").arg(k + 1));
    FileValueLabels[k] = findChild<QLabel*>(QString("LAA%1").arg(k + 1));
    FileValueLabels[4 + k] = findChild<QLabel*>(QString("LAD%1").arg(k + 1));
    DigTrackLabels[k] = findChild<QLabel*>(QString("L_D%1").arg(k + 1));
  }
  static const char* const grid[5] = {"RB_No_Raster", "RB_Raster1", "RB_Raster2", "RB_Raster3", "RB_Raster4"};
  for (int k = 0; k < 5; ++k) GridRadios[k] = findChild<QRadioButton*>(grid[k]);
  for (int k = 0; k < 8; ++k) {
    FileChannelChecks[k] = findChild<QCheckBox*>(QString("CBAA%1").arg(k + 1));
    FileChannelNames[k] = findChild<QLineEdit*>(QString("E_%1").arg(k + 1));
  }
  for (auto* table : {InputLeds.data(), OutputLeds.data()})
    for (int k = 0; k < 10; ++k) table[k]->setPicture(LedOff);
  for (TLed* l : DcpCmdLeds) l->setPicture(LedOff);
  for (TLed* l : DcpStatLeds) l->setPicture(LedOff);
  for (TLed* l : StatusBitLeds) l->setPicture(LedOff);
  for (TLed* l : StateLeds) l->setPicture(LedOff);
  for (int k = 1; k <= 8; ++k) ValueLabels[k] = LiveValueLabels[k - 1];
}

void TForm1::FormActivate() {
  if (FirstActivate) {
    // An acceptance kept aside stands for the settings file that could not be written.
    const bool settingsExist =
        (!Frame.SettingsFolder.empty() && ExistsNoCase(Frame.SettingsFolder, kSettingsFileName)) ||
        AcceptanceRememberedAside(SettingsFolderKey());
    if (!settingsExist) {
      Frame.DisclaimerAccepted = false;
      ShowModal(*Windows.Form3);
      SetReadOnly(ResolveNoCase(Frame.WorkFolder, kLanguageFileName), true);
    } else {
      Frame.DisclaimerAccepted = true;
    }
  }
  if (!Frame.DisclaimerAccepted) {
    close();
    return;
  }
  if (!FirstActivate) return;

  BuildTables();
  const bool haveSignals = LoadMeasurementSignals(Frame.WorkFolder) > 0;
  setPageTabVisible("TS_Graf", haveSignals);
  // A signal file that is there but gives a model no signal hides the measurement page, as
  // the file format has it; the user hears why once the texts are loaded.
  const bool signalsSilent = !haveSignals && FileExists(ResolveNoCase(Frame.WorkFolder, kSignalFileName));
  setPageTabVisible("TS_Single", CfgRec.Einzel);
  w<QWidget>("GB_Status")->setVisible(CfgRec.Status);

  Lang.LanguageCount = ReadLanguageNames(Frame.WorkFolder);
  // A language that is no longer in the file would leave every caption empty: the first one
  // serves, the file keeps the value as given (as for other settings out of range), and the
  // user hears of it once.
  const int givenLanguage = CfgRec.Sprache;
  if (Lang.LanguageCount > 0 && CfgRec.Sprache >= Lang.LanguageCount) {
    CfgRec.Sprache = 0;
    KeepLanguageAsGiven(givenLanguage);
  }
  const bool languageLoaded = ShowLanguage();
  if (Lang.LanguageCount > 0 && !languageLoaded) {
    // A section without texts leaves every caption empty: the program cannot be worked.
    MessageDialog(std::string(kNoLanguageMessage) + "\r" + kLanguageFileName + ": {*" +
                      Lang.LanguageNames[static_cast<size_t>(CfgRec.Sprache)] + "*}: no texts",
                  mtError, mbOKOnly);
    FirstActivate = false;
    close();
    return;
  }
  if (signalsSilent)
    MessageDialog(std::string(kSignalFileName) + ": " + Texts(712) + " RX745: " + std::to_string(MesswerteStd.size()) +
                      ", PNV745: " + std::to_string(MesswerteHyd.size()),
                  mtWarning, mbOKOnly);
  if (CfgRec.Sprache != givenLanguage)
    MessageDialog(Texts(707) + " " + std::to_string(givenLanguage) + "\r" + Texts(708) + " " +
                      Lang.LanguageNames[0],
                  mtWarning, mbOKOnly);
  if (Lang.LanguageCount == 0) {
    MessageDialog(kNoLanguageMessage, mtError, mbOKOnly);
    // Without texts the program cannot work: end now, without the dialogs of the
    // remaining start-up steps.
    FirstActivate = false;
    close();
    return;
  }

  // A settings file that is there but cannot be read (a folder, a device, a huge file) is
  // neither used nor written over; the user hears of it before working with defaults.
  if (SettingsIni && !SettingsIni->readError().empty())
    MessageDialog(Texts(537) + "\r" + SettingsIni->path() + ": " +
                      DiagnoseSettingsRead(SettingsIni->path(), SettingsIni->readError()),
                  mtWarning, mbOKOnly);

  if (!CfgRec.Master.empty()) LoadMasterIntoList();
  else SB_NewClick();

  if (LoadMotorData(Frame.WorkFolder) < 1) {
    MessageDialog(Texts(114), mtConfirmation, mbOKOnly);
    w<QWidget>("Butt_motor")->setVisible(false);
  } else {
    w<QWidget>("Butt_motor")->setVisible(true);
  }
  std::vector<std::string> blankNames;
  LoadHintPictures(Frame.WorkFolder, &blankNames);
  if (!blankNames.empty()) {
    // The entry names its picture with blanks around the name: as the file format has it, no
    // such picture is found; the user hears which once.
    std::string names;
    for (const std::string& n : blankNames) names += "\r\"" + n + "\"";
    MessageDialog(std::string(kHelpFileName) + ": " + Texts(713) + names, mtWarning, mbOKOnly);
  }
  Recorder.HydModus = true;
  BB_RX_PNVClick();
  ApplyIoLabels(ParamSet.HydMaster);
  for (int k = 2; k <= 10; ++k) LayerX[k]->setVisible(false);
  FirstActivate = false;
  w<QWidget>("Aktuell")->setVisible(true);
  ReportUnnumberedPorts();
  SayAdapterNotes();  // what the adapters said before the language was loaded
}

void TForm1::ReportUnnumberedPorts() {
  std::string text;
  for (const std::string& device : session_.SerCom.Registry().TakeUnnumberedPorts()) text += "\r" + device;
  if (!text.empty()) MessageDialog(Texts(560) + text, mtWarning, mbOKOnly);
}

void TForm1::FormClose() {
  if (!Frame.DisclaimerAccepted) return;
  // No operation runs here: the close waited for the running one to end (closeEvent), so
  // nothing is left to wait for before the settings and the trace are closed. The run flags go
  // as the stop buttons would leave them.
  if (session_.Link.Polling) B_AbfrageClick();
  session_.Close();
  // Without a settings file the disclaimer would come back at every start, though it was
  // accepted: the acceptance is kept aside then.
  if (SaveSettingsOrReport())
    session_.SerCom.Registry().RecordPortNumbers();  // numbers given before the file existed
  else if (Frame.SettingsFolder.empty() || !ExistsNoCase(Frame.SettingsFolder, kSettingsFileName))
    RecordAcceptanceAside(SettingsFolderKey());
  session_.CloseTrace();
}

void TForm1::EndOnSignal() {
  if (closed_) return;
  // Nobody is there to answer: no question or message comes any more, and the open ones
  // close as if cancelled (a retry question ends the operation as its Cancel would).
  SetPromptsClosing(true);
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top != this && top->isVisible() && top->isModal()) top->close();
  close();
}

void TForm1::closeEvent(QCloseEvent* e) {
  // A running operation ends first, at its next bounded step, as if cancelled (the drive's
  // transfer released, 1401 restored, port closed); then the window closes the usual way.
  if (session_.RunningOperations() > 0) {
    // An unsaved recording is asked about now, while it still runs and goes on sampling: save,
    // discard, or cancel, which leaves it running. The close goes on once it is answered.
    if (session_.Link.MessungAktiv && recordingCloseAnswer_ <= 0 && !closed_ && Frame.DisclaimerAccepted &&
        !PromptsClosing() && RecordingUnsaved()) {
      e->ignore();
      if (recordingCloseAnswer_ == kRecordingCloseAsked) return;
      recordingCloseAnswer_ = kRecordingCloseAsked;
      AskMessage(Texts(545), mtConfirmation, mbYes | mbNo | mbCancel | mbEscCancels, [this](int answer) {
        recordingCloseAnswer_ = 0;
        if (answer != mrYes && answer != mrNo) return;
        recordingCloseAnswer_ = answer;
        pendingClose_ = true;
        if (session_.RunningOperations() > 0) session_.StopEveryRun();
        else OperationsEnded();
      });
      return;
    }
    session_.StopEveryRun();
    pendingClose_ = true;
    e->ignore();
    return;
  }
  // Neither a recording nor a changed set is dropped without the question a new set would ask.
  if (!closed_ && Frame.DisclaimerAccepted && !PromptsClosing() && (AskSaveRecording() || AskSaveIfModified())) {
    e->ignore();
    return;
  }
  if (!closed_) {
    closed_ = true;
    FormClose();
    SetPromptsClosing(true);
  }
  e->accept();
}

void TForm1::RefreshToolIcons() {
  const QColor button = palette().color(QPalette::Button);
  const QColor ink = palette().color(QPalette::ButtonText);
  // Relative luminance, as contrast of text is judged.
  const auto luminance = [](const QColor& c) {
    const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
  };
  auto* bar = findChild<QToolBar*>("sToolBar1");
  if (!bar) return;  // a change while the window is being built
  for (QToolButton* b : bar->findChildren<QToolButton*>()) {
    const QVariant which = b->property(kStandardIconProperty);
    if (!which.isValid()) continue;
    const QIcon icon = style()->standardIcon(static_cast<QStyle::StandardPixmap>(which.toInt()));
    QImage img = icon.pixmap(b->iconSize()).toImage().convertToFormat(QImage::Format_ARGB32);
    // The icon's drawn pixels, weighted by their cover.
    double sum = 0, weight = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        sum += luminance(c) * c.alphaF();
        weight += c.alphaF();
      }
    // An icon too close to its button (a dark one on a dark button, a white page on a light
    // one) takes the buttons' text colour: by the contrast of their luminances, as text is
    // judged.
    const auto contrast = [](double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); };
    if (weight > 0 && contrast(sum / weight, luminance(button)) < 3.0) {
      QPainter p(&img);
      p.setCompositionMode(QPainter::CompositionMode_SourceIn);
      p.fillRect(img.rect(), ink);
      p.end();
      b->setIcon(QIcon(QPixmap::fromImage(img)));
    } else {
      b->setIcon(icon);
    }
  }
}

void TForm1::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange) RefreshToolIcons();
  // Later activations only repeat the disclaimer test; the first one is started by the
  // program entry once the window is shown.
  if (e->type() == QEvent::ActivationChange && isActiveWindow() && !FirstActivate && !closed_) FormActivate();
}

void TForm1::SB_EndeClick() { close(); }

void TForm1::SP_LogoClick() {
  if (!Frame.CustomLogo) return;
  // A click that opens nothing says why: a target that is not allowed, or one the desktop
  // could not open.
  if (ClassifyOpenTarget(LogoTarget, Frame.WorkFolder) == OpenTargetKind::Refused)
    MessageDialog(Texts(576) + "\r" + LogoTarget, mtWarning, mbOKOnly);
  else if (!OpenTarget(LogoTarget, Frame.WorkFolder))
    MessageDialog(Texts(577) + "\r" + LogoTarget, mtWarning, mbOKOnly);
}

int TForm1::MessageDialog(const std::string& text, TMsgDlgType type, unsigned buttons) {
  ShowTransferBar();  // a message stops the operation where it stands: the bar shows it so
  return ShowMessage(text, type, buttons);
}

void TForm1::ProcessMessages() { waits_->pump(); }

void TForm1::ShowTransferBar() {
  if (transferBar_) transferBar_->flush();
}

void TForm1::SetUiEnabled(bool enable) {
  auto* pages = w<QTabWidget>("Aktuell");
  if (!enable && pages->currentWidget()) {
    // The rows of the shown page's lists and the tool bar take most of the repaint that shows
    // the window busy: each goes in a repaint of its own, so that no piece outlasts a request's
    // way to the drive and back. (A list's scroll bars go with its frame, which paints over them.)
    std::vector<std::vector<QWidget*>> slices;
    for (auto* area : pages->currentWidget()->findChildren<QAbstractScrollArea*>()) slices.push_back({area->viewport()});
    slices.push_back({w<QWidget>("sToolBar1")});
    waits_->repaintInSlices(slices);
  }
  pages->setEnabled(enable);
  ShowTransferBar();
  w<QProgressBar>("PB")->setValue(0);
  w<QWidget>("P_Balken")->setVisible(!enable);
  session_.Link.TelegramCounter = 0;
  // A new set would replace the descriptions a running transfer walks.
  w<QWidget>("SB_New")->setEnabled(enable);
  w<QWidget>("SB_Load")->setEnabled(enable);
  w<QWidget>("SB_Save")->setEnabled(enable && ParamSet.ParamSetValid);
  w<QWidget>("SB_Print")->setEnabled(enable && ParamSet.ParamSetValid);
  w<QWidget>("SB_Setup")->setEnabled(enable);
  w<QWidget>("SB_Ende")->setEnabled(enable);
  ProcessMessages();
}

void TForm1::UpdateToolbar() {
  w<QWidget>("GB_Liste")->setVisible(!ParamSet.ValueListMode);
  for (const char* name : {"SB_New", "SB_Load", "SB_Setup", "SB_Ende"}) w<QWidget>(name)->setEnabled(true);
  w<QWidget>("SB_Save")->setEnabled(ParamSet.ParamSetValid || ParamSet.ValueListMode);
  w<QWidget>("SB_Print")->setEnabled(ParamSet.ParamSetValid);
  w<QWidget>("Butt_Info")->setEnabled(ParamSet.ParamSetValid);
  w<QWidget>("SP_Logo")->setEnabled(Frame.CustomLogo);
  ShowTransferBar();
  w<QProgressBar>("PB")->setValue(0);
  w<QWidget>("P_Balken")->setVisible(false);
  session_.Link.TelegramCounter = 0;
  w<QWidget>("Aktuell")->setEnabled(true);
  ProcessMessages();
}

// --- Entry points that the monitor and settings features fill. ---

void TForm1::SB_SetupClick() {
  const int before = CfgRec.Sprache;
  ShowModal(*Windows.Frm_Setup);
  SetHintsEnabled(CfgRec.Hilfen);
  if (CfgRec.Sprache != before && !ShowLanguage())
    MessageDialog(std::string(kLanguageFileName) + ": {*" + Lang.LanguageNames[static_cast<size_t>(CfgRec.Sprache)] +
                      "*}: " + Texts(710),
                  mtWarning, mbOKOnly);
  w<QWidget>("GB_Status")->setVisible(CfgRec.Status);
  setPageTabVisible("TS_Single", CfgRec.Einzel);
  ReportUnnumberedPorts();  // the dialog took a fresh look at the devices
}

bool TForm1::ShowLanguage() {
  const LanguageLoad load = ApplyLanguage(this, session_.info);
  // The file's lines without "|" became text 0, as the file format has it; the user hears
  // of it once per load, as they may be captions gone astray.
  if (load.texts > 0 && !load.withoutBar.empty()) {
    std::string lines;
    for (size_t k = 0; k < load.withoutBar.size() && k < 10; ++k) lines += (k ? ", " : "") + std::to_string(load.withoutBar[k]);
    if (load.withoutBar.size() > 10) lines += ", ...";
    MessageDialog(std::string(kLanguageFileName) + ": " + Texts(709) + " " + lines, mtWarning, mbOKOnly);
  }
  FillSignalCombos();
  if (ParamSet.ListHasRows) ShowMotorSpeed();
  ApplyIoLabels(ParamSet.HydMaster);
  // The drive-information rows carry texts of the language too: their captions and the
  // mark of a value not read.
  ShowTypeData();
  ShowFaultLogs();
  ShowOperatingData();
  return load.texts > 0;
}

void TForm1::ApplyIoLabels(bool hyd) {
  const int base = hyd ? 59 : 0;
  auto setLabel = [this](const QString& name, const std::string& text, TLed* led) {
    auto* l = findChild<QLabel*>(name);
    if (!l) return;
    const bool shown = QString::fromStdString(text).size() > 1;
    l->setText(QString::fromStdString(text));
    l->setVisible(shown);
    if (led) led->setVisible(shown);
  };
  for (int n = 1; n <= 10; ++n) setLabel(QString("LI%1").arg(n), Lang.IoLabelTexts[base + n - 1], InputLeds[n - 1]);
  for (int n = 1; n <= 9; ++n) setLabel(QString("Lo%1").arg(n), Lang.IoLabelTexts[base + 9 + n], nullptr);
  for (int b = 0; b < 32; ++b)
    setLabel(b <= 3 ? QString("Sm%1").arg(b) : QString("sm%1").arg(b), Lang.IoLabelTexts[base + 51 - b], StatusBitLeds[b]);
  for (int s = 1; s <= 7; ++s) setLabel(QString("ss%1").arg(s), Lang.IoLabelTexts[base + 59 - s], nullptr);
}



}  // namespace vesk
