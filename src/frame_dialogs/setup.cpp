#include "frame_dialogs/setup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vesk {

namespace {
// The port list takes a fresh look at the devices each time it opens: an adapter plugged in
// while the dialog is shown is there to be chosen.
class PortCombo : public QComboBox {
 public:
  PortCombo(QWidget* parent, std::function<void()> refresh) : QComboBox(parent), refresh_(std::move(refresh)) {}
  void showPopup() override {
    refresh_();
    QComboBox::showPopup();
  }

 private:
  std::function<void()> refresh_;
};
}  // namespace

TFrm_Setup::TFrm_Setup(TCOMManager& ports, QWidget* parent)
    : VeskDialog("Frm_Setup", "Programm-Einstellungen", "B_Ok", parent), ports_(ports) {
  auto* v = new QVBoxLayout(body());
  GB1 = Named(new QGroupBox(" Allgemein ", body()), "GB1");
  auto* g1 = new QGridLayout(GB1);
  CB_Sprache = Named(new QComboBox(GB1), "CB_Sprache");
  bindLabel(g1, 0, CB_Sprache, "Language");
  CB_Skin = Named(new QComboBox(GB1), "CB_Skin");
  bindLabel(g1, 1, CB_Skin, "Skin");
  CB_help = Named(new QCheckBox("Hilfen anzeigen", GB1), "CB_help");
  CB_Lnk = Named(new QCheckBox("Link", GB1), "CB_Lnk");
  CB_status = Named(new QCheckBox("Statusmeldung", GB1), "CB_status");
  CB_Einzel = Named(new QCheckBox("Einzelparameter", GB1), "CB_Einzel");
  int row = 2;
  for (QCheckBox* c : {CB_help, CB_Lnk, CB_status, CB_Einzel}) g1->addWidget(c, row++, 0, 1, 2);
  v->addWidget(GB1);

  GB_Com = Named(new QGroupBox(" Kommunikationseinstellung ", body()), "GB_Com");
  auto* g2 = new QGridLayout(GB_Com);
  Combo_Port = Named(new PortCombo(GB_Com, [this] { FillPortList(Combo_Port->currentData().toInt()); }), "Combo_Port");
  // Entries carry the device's friendly name and bus: the list grows to show them whole.
  Combo_Port->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  Combo_Port->setMinimumContentsLength(24);
  Combo_Port->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
  bindLabel(g2, 0, Combo_Port, "Comm-Port");
  Combo_Baud = Named(new QComboBox(GB_Com), "Combo_Baud");
  bindLabel(g2, 1, Combo_Baud, "Baudrate");
  E_Timeout = Named(new QLineEdit(GB_Com), "E_Timeout");
  bindLabel(g2, 2, E_Timeout, "Timeout [ms]");
  E_MinDelay = Named(new QLineEdit(GB_Com), "E_MinDelay");
  bindLabel(g2, 3, E_MinDelay, "MinDelay [ms]")->setVisible(false);
  E_MinDelay->setVisible(false);
  E_USB = Named(new QLineEdit(GB_Com), "E_USB");
  bindLabel(g2, 4, E_USB, "USB-ProdID")->setVisible(false);
  E_USB->setVisible(false);
  v->addWidget(GB_Com);
  setWindowFlag(Qt::Tool);
  connect(okButton(), &QPushButton::clicked, this, &TFrm_Setup::B_OkClick);
  connect(CB_Skin, &QComboBox::activated, this, &TFrm_Setup::CB_SkinChange);
}

}  // namespace vesk

#include <QApplication>
#include <QFileInfo>
#include <QDir>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <algorithm>
#include <strings.h>
#include <sys/stat.h>

#include "frame_dialogs/prompts.h"
#include "model/text_file.h"
#include "link/com_manager.h"
#include "link/telegram.h"
#include "base/conv.h"
#include "model/global.h"
#include "model/language.h"
#include "model/settings.h"
#include "platform/port_probe.h"
#include "platform/skins.h"
#include "platform/widgets.h"

namespace vesk {

namespace {
constexpr char kServiceKey = 'h';
constexpr const char* kNoPorts = "No Comm ports";
}  // namespace

void TFrm_Setup::FormActivate() {
  ServiceFieldsShown = false;
  CB_Sprache->clear();
  for (int k = 0; k < Lang.LanguageCount && k < kLanguageSlots; ++k)
    CB_Sprache->addItem(QString::fromStdString(Lang.LanguageNames[static_cast<size_t>(k)]));
  CB_Sprache->setCurrentIndex(CfgRec.Sprache < CB_Sprache->count() ? CfgRec.Sprache : -1);

  FillPortList(CfgRec.Port);

  Combo_Baud->clear();
  for (int32_t b : BaudTable) Combo_Baud->addItem(QString::number(b));
  Combo_Baud->setCurrentIndex(CfgRec.Baudrate);
  E_Timeout->setText(QString::fromStdString(IntToText(CfgRec.Timeout)));
  E_MinDelay->setText(QString::fromStdString(IntToText(CfgRec.Min_Delay)));
  CB_Skin->clear();
  for (int k = 0; k < SkinCount(); ++k) CB_Skin->addItem(QString("Skin %1").arg(k));
  CB_Skin->addItem("Simple");
  CB_Skin->setCurrentIndex(std::min(CfgRec.Face, SkinCount()));
  CB_help->setChecked(CfgRec.Hilfen);
  CB_status->setVisible(CfgRec.Status);
  CB_status->setChecked(CfgRec.Status);
  CB_Sprache->setFocus();
  CB_Lnk->setChecked(false);
  E_USB->setText(QString::number(CfgRec.USB));
  CB_Einzel->setChecked(CfgRec.Einzel);
}

void TFrm_Setup::FillPortList(int32_t chosen) {
  ports_.RescanComPorts();  // the devices as they are now
  const std::vector<std::string> names = GetComPortNames(ports_);
  const QSignalBlocker quiet(Combo_Port);
  Combo_Port->clear();
  const auto& ports = ports_.Ports;
  NoComPorts = ports.empty();
  if (NoComPorts) Combo_Port->addItem(kNoPorts, 0);
  // Each item carries its port number: OK stores the port shown, whatever the list held then.
  for (const auto& [name, entry] : ports) {
    std::string text = PadString(name, 6, false, " ");
    std::string found;
    for (const std::string& n : names)
      if (n.compare(0, 6, text) == 0) found = n;  // the last one in sorted order wins
    if (!found.empty()) text = found;
    Combo_Port->addItem(QString::fromStdString(text), entry.PortNumber);
  }
  // A chosen port that is not present is shown as itself and kept, never silently replaced
  // by another: opening it says that it is missing.
  if (chosen > 0 && !ports_.PortExists(chosen))
    Combo_Port->addItem(QString::fromStdString("COM" + IntToText(chosen) + " " + Texts(561)), chosen);
  const int at = Combo_Port->findData(chosen);
  Combo_Port->setCurrentIndex(at >= 0 ? at : 0);
}

namespace {
// The number typed into a service field: the whole text must be one whole number (decimal,
// or hexadecimal after "$" or "0x") in RANGE; "12OO" is no 12. Otherwise the field is named
// with what it takes, in the window's language, and it gets the focus.
bool readServiceField(QLineEdit* field, const SettingRange& range, int32_t& value) {
  const std::string text = field->text().trimmed().toStdString();
  int64_t v = 0;
  if (StrToIntStrict(text, v) && range.holds(v)) {
    value = static_cast<int32_t>(v);
    return true;
  }
  QLabel* label = BoundLabel(field);
  const std::string name = label ? label->text().remove('&').toStdString() : field->objectName().toStdString();
  const std::string span = std::to_string(range.lo) + InWindowLanguage(" bis ", " to ") + std::to_string(range.hi);
  ShowMessage(name + ": \"" + text + "\"\r" +
                  InWindowLanguage("Erlaubt sind ganze Zahlen von ", "Allowed are whole numbers from ") + span + ".",
              mtError, mbOKOnly);
  field->setVisible(true);
  if (label) label->setVisible(true);
  field->setFocus();
  field->selectAll();
  return false;
}
}  // namespace

void TFrm_Setup::B_OkClick() {
  // The service fields first: a value the link cannot work with is refused before anything
  // is stored (a pause of seconds would freeze the window per telegram, a time-out of 0
  // fails every exchange).
  int32_t timeout = CfgRec.Timeout, minDelay = CfgRec.Min_Delay, usb = CfgRec.USB;
  if (!readServiceField(E_Timeout, kTimeoutRange, timeout) || !readServiceField(E_MinDelay, kMinDelayRange, minDelay) ||
      !readServiceField(E_USB, kUsbIdRange, usb))
    return;
  CfgRec.Port = Combo_Port->currentIndex() < 0 ? 0 : Combo_Port->currentData().toInt();
  // A list without a chosen item keeps the setting it had.
  if (Combo_Baud->currentIndex() >= 0) CfgRec.Baudrate = Combo_Baud->currentIndex();
  CfgRec.Hilfen = CB_help->isChecked();
  CfgRec.Status = CB_status->isChecked();
  CfgRec.Einzel = CB_Einzel->isChecked();
  CfgRec.Timeout = timeout;
  CfgRec.Min_Delay = minDelay;
  if (CB_Sprache->currentIndex() >= 0) CfgRec.Sprache = CB_Sprache->currentIndex();
  if (CB_Skin->currentIndex() >= 0) CfgRec.Face = CB_Skin->currentIndex();
  CfgRec.USB = usb;
  if (CB_Lnk->isChecked()) {
    std::string error;
    if (!CreateDesktopShortcut(&error)) {
      ShowMessage(error, mtError, mbOKOnly);
      return;  // the dialog stays open; nothing is saved yet
    }
  }
  SaveSettingsOrReport();
  accept();
}

void TFrm_Setup::CB_SkinChange() { ApplySkin(CB_Skin->currentIndex()); }

void TFrm_Setup::keyPressEvent(QKeyEvent* e) {
  if (e->text() == QString(kServiceKey) && qobject_cast<QCheckBox*>(focusWidget())) {
    ServiceFieldsShown = !ServiceFieldsShown;
    for (QWidget* w : std::initializer_list<QWidget*>{E_Timeout, E_MinDelay, E_USB, CB_status}) {
      w->setVisible(ServiceFieldsShown);
      for (QLabel* l : w->parentWidget()->findChildren<QLabel*>())
        if (l->buddy() == w) l->setVisible(ServiceFieldsShown);
    }
  }
  VeskDialog::keyPressEvent(e);
}

std::vector<std::string> GetComPortNames(const TCOMManager& ports) {
  std::vector<std::string> out;
  for (const auto& [name, entry] : ports.Ports) {
    const std::string friendly = PortFriendlyName(entry.Device);
    const std::string bus = PortBusName(entry.Device);
    out.push_back(PadString(name, 6, false, " ") + " " + (friendly.empty() ? entry.Device : friendly) +
                  (bus.empty() ? "" : " " + bus));
  }
  std::sort(out.begin(), out.end(),
            [](const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) < 0; });
  return out;
}

namespace {
// A string value of a desktop entry: backslash and line breaks escaped.
QString desktopString(QString s) {
  return s.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r").replace("\t", "\\t");
}
}  // namespace

std::string DesktopLauncherText(const std::string& program, const std::string& workFolder) {
  // Exec quotes the path as the desktop entry format wants it, so blanks cannot split it; a
  // backslash is escaped once for the quoting and once more for the string value.
  QString quoted = QString::fromStdString(program);
  quoted.replace("\\", "\\\\").replace("\"", "\\\"").replace("`", "\\`").replace("$", "\\$");
  quoted.replace("%", "%%");  // no field code
  // The program finds its language file, masters and reference files in the folder it is
  // started in: the work folder, not the folder the program file lies in.
  QString folder = QString::fromStdString(workFolder);
  while (folder.size() > 1 && folder.endsWith('/')) folder.chop(1);
  const QString text = "[Desktop Entry]\nType=Application\nName=Orvanta Kembarune\nExec=" +
                       desktopString("\"" + quoted + "\"") + "\nPath=" + desktopString(folder) +
                       "\nTerminal=false\n";
  return text.toStdString();
}

bool CreateDesktopShortcut(std::string* error) {
  QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (desktop.isEmpty()) desktop = QDir::homePath() + "/Desktop";
  QDir().mkpath(desktop);
  const QString path = desktop + "/Orvanta Kembarune.desktop";
  // Saved like every file of the program: a failed write leaves the old launcher, not an empty one.
  SafeFileWriter f(path.toStdString(), 0755);
  f.addPermissions(S_IXUSR);
  f.write(DesktopLauncherText(QCoreApplication::applicationFilePath().toStdString(), Frame.WorkFolder));
  return f.commit(error);
}

bool SaveSettingsOrReport() {
  std::string error;
  if (SaveSettings(&error)) return true;
  const std::string head =
      InWindowLanguage("Die Einstellungen konnten nicht gespeichert werden.", "The settings could not be saved.");
  // A file that was not read at start is not written over: that is the reason, not what
  // the reader said about it then.
  if (SettingsIni && !SettingsIni->readError().empty()) {
    ShowMessage(head + "\r" + SettingsIni->path() + ": " + Texts(575), mtError, mbOKOnly);
    return false;
  }
  const SettingsProblem p = DiagnoseSettingsWrite(Frame.SettingsFolder, error);
  // A reason that names the place already is not preceded by it once more.
  ShowMessage(head + "\r" + (p.reason.find(p.where) != std::string::npos ? p.reason : p.where + ": " + p.reason),
              mtError, mbOKOnly);
  return false;
}

}  // namespace vesk
