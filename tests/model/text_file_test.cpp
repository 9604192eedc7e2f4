// The shared file check of every reader and the safe save of every writer.
#include <gtest/gtest.h>
#include <limits>

#include <csignal>
#include <dirent.h>
#include <functional>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/cp1252.h"
#include "drive/reset.h"
#include "fixtures/memory_limit.h"
#include "fixtures/temp_dir.h"
#include "model/descriptions.h"
#include "model/global.h"
#include "model/ini_file.h"
#include "model/language.h"
#include "model/reference_files.h"
#include "model/text_file.h"
#include "monitor/mes_file.h"

namespace vesk {
namespace {

using test::TempDir;

std::vector<std::string> namesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Every kind of file a reader must refuse before reading, made under NAME in DIR.
struct Refused {
  const char* what;
  std::function<void(const std::string& path)> make;
  int text;  // the language text of the reason
};
const Refused kRefused[] = {
    {"folder", [](const std::string& p) { ::mkdir(p.c_str(), 0755); }, 520},
    {"pipe", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, 520},
    {"link to a device", [](const std::string& p) { ::symlink("/dev/zero", p.c_str()); }, 520},
    {"sparse file above 64 MB",
     [](const std::string& p) {
       TempDir::writeFile(p, "#1;1\r\n");
       ASSERT_EQ(::truncate(p.c_str(), kMaxReadFileSize + 1), 0);
     },
     521},
};

class TextFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    Lang.Texts[520] = "kein Dateityp";
    Lang.Texts[521] = "zu gross";
    Lang.Texts[587] = "kein Dateityp zum Schreiben";
    Lang.Texts[588] = "nicht gelesen, nicht ersetzt";
  }
  void TearDown() override { ResetGlobals(); }
  TempDir dir;
};

TEST_F(TextFileTest, EveryReaderRefusesOtherKindsAndHugeFilesBeforeReading) {
  for (const Refused& r : kRefused) {
    SCOPED_TRACE(r.what);
    TempDir d;
    const bool tooLarge = r.text == 521;
    const std::string expected = Lang.Texts[r.text] + (tooLarge ? " 64" : "");
    // The shared check and the readers that report its reason.
    r.make(d.file("x"));
    std::string reason;
    EXPECT_FALSE(CheckReadableFile(d.file("x"), &reason));
    EXPECT_EQ(reason, expected);
    std::vector<std::string> lines;
    reason.clear();
    EXPECT_FALSE(ReadTextLines(d.file("x"), lines, {}, &reason));
    EXPECT_EQ(reason, expected);
    EXPECT_TRUE(lines.empty());
    if (!tooLarge) {  // recordings have a limit of their own, below
      MesFileData mes;
      reason.clear();
      EXPECT_FALSE(ReadMesFile(d.file("x"), Recorder.DateiKanal, mes, &reason));
      EXPECT_EQ(reason, expected);
    }

    r.make(d.file("M.RXV"));
    const DescriptionReadResult master = LoadMasterDescription(d.path(), "M.RXV");
    EXPECT_EQ(master.error, DescriptionError::CannotOpen);
    EXPECT_EQ(master.refusal, expected);

    // The settings file: read as empty, and never written over while it could not be read.
    r.make(d.file("Vesk.INI"));
    IniFile ini(d.file("Vesk.INI"));
    EXPECT_EQ(ini.readError(), d.file("Vesk.INI") + ": " + expected);
    EXPECT_EQ(ini.readString("GLOBAL", "Master", "none"), "none");
    ini.writeString("GLOBAL", "Master", "x");
    std::string error;
    EXPECT_FALSE(ini.save(&error));
    EXPECT_EQ(error, "nicht gelesen, nicht ersetzt: " + expected);

    // The language file and the reference files give nothing.
    r.make(d.file(kLanguageFileName));
    EXPECT_EQ(ReadLanguageNames(d.path()), 0);
    r.make(d.file(kMotorFileName));
    EXPECT_EQ(LoadMotorData(d.path()), 0);
  }
  // A file exactly at the limit is read.
  TempDir::writeFile(dir.file("big"), "a\r\n");
  ASSERT_EQ(::truncate(dir.file("big").c_str(), kMaxReadFileSize), 0);
  std::string data;
  EXPECT_TRUE(ReadFileBytes(dir.file("big"), data));
  EXPECT_EQ(data.size(), static_cast<size_t>(kMaxReadFileSize));
}

// A recording is read in pieces and may be far longer than any other file: what the program
// recorded it reads again. Only a file whose samples the machine's memory cannot hold is
// refused, before anything is read, with the size that would fit.
TEST_F(TextFileTest, RecordingsAreBoundedByMemoryNotBySize) {
  test::WriteRepeated(dir.file("long.MES"), "\r\n", kMaxReadFileSize / 2 + 1);
  std::string reason;
  EXPECT_TRUE(CheckReadableFile(dir.file("long.MES"), &reason, std::numeric_limits<int64_t>::max())) << reason;
  EXPECT_FALSE(CheckReadableFile(dir.file("long.MES"), &reason));
  MesFileData mes;
  reason.clear();
  EXPECT_TRUE(ReadMesFile(dir.file("long.MES"), Recorder.DateiKanal, mes, &reason, {}, nullptr, int64_t{1} << 40))
      << reason;

  std::string lines;
  for (int i = 0; i < 100000; ++i) lines += "1;0.000;1\r\n";  // 1.1 MB of samples
  TempDir::writeFile(dir.file("many.MES"), lines);
  EXPECT_TRUE(ReadMesFile(dir.file("many.MES"), Recorder.DateiKanal, mes, &reason, {}, nullptr,
                          100000 * kMesLoadBytesPerSample));
  EXPECT_EQ(mes.samples.size(), 100000u);
  EXPECT_FALSE(ReadMesFile(dir.file("many.MES"), Recorder.DateiKanal, mes, &reason, {}, nullptr,
                           50000 * kMesLoadBytesPerSample));
  EXPECT_EQ(reason, OutOfMemoryText(100000));
  EXPECT_TRUE(mes.samples.empty());
}

TEST_F(TextFileTest, LinesOfEveryEnding) {
  TempDir::writeFile(dir.file("t"), "a\r\nb\nc\rd\r\n\r\ne\x1A" "f");
  TextLines t;
  ASSERT_TRUE(t.read(dir.file("t"), true));
  ASSERT_EQ(t.size(), 6u);
  const char* const expected[] = {"a", "b", "c", "d", "", "e"};
  for (size_t i = 0; i < t.size(); ++i) EXPECT_EQ(t[i], expected[i]) << i;
  ASSERT_TRUE(t.read(dir.file("t"), false));
  EXPECT_EQ(t[5], "e\x1A" "f");
  EXPECT_FALSE(t.read(dir.file("missing"), true));
  EXPECT_TRUE(t.empty());
}

TEST_F(TextFileTest, Windows1252OrNot) {
  const struct { const char* bytes; bool cp1252; } cases[] = {
      {"plain ASCII", true},           {"Gr\xFC\xDF" "e", true},        {"\x80 Euro \x84quote\x93", true},
      {"Gr\xC3\xBC\xC3\x9F" "e", false},  // UTF-8
      {"\xEF\xBB\xBFtext", false},     {"\xFF\xFEt\0e", false},        {"a\x81" "b", false},
      {"a\x9D" "b", false},            {"\xC3 alone", true},           {"\xE4\xF6\xFC", true},
      {"Gr\xFC\xDF" "e und \xC3\xA4", false},  // a UTF-8 line added to a Windows-1252 file
  };
  for (const auto& c : cases) EXPECT_EQ(LooksLikeCp1252(c.bytes), c.cp1252) << c.bytes;
  // Every shipped text file and reference file is Windows-1252: none would raise the note.
  for (const std::string& file : {test::DataFolder() + "/RX745_Standard.RXV", test::DataFolder() + "/PNV745_Hydraulik.RXV",
                                  test::DataFolder() + "/Sprachen.LNG", test::DataFolder() + "/_Messdata.csv",
                                  test::GoldenFile("set.RXP"), test::GoldenFile("values.olo")}) {
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(file, bytes)) << file;
    EXPECT_TRUE(LooksLikeCp1252(bytes)) << file;
  }
  // A NUL byte is damage, said as such, not another encoding.
  EXPECT_TRUE(LooksLikeCp1252(std::string_view("a\0b", 3)));
  EXPECT_EQ(NulBytes(std::string_view("a\0b\0", 4)), 2u);
}

// Every kind of file saved by a Windows editor as "Unicode" (UTF-16 with its byte order mark)
// is read as the same text in Windows-1252 would be; the measurement file, read in pieces, is
// refused, saying so.
TEST_F(TextFileTest, EveryKindInUtf16ReadRightOrRefusedWithAWord) {
  const auto utf16 = [](const std::vector<std::string>& lines, bool be) {
    std::string utf8;
    for (const std::string& l : lines) utf8 += l + "\r\n";
    return std::string(be ? "\xFE\xFF" : "\xFF\xFE") + Utf8ToUtf16(utf8, be);
  };
  for (bool be : {false, true}) {
    SCOPED_TRACE(be ? "big-endian" : "little-endian");
    ResetGlobals();
    dir.write("M.RXV", utf16({"**Z\xC3\xA4hler", "#300", "Z\xC3\xA4hler \xE2\x82\xAC", "0,0,0,0,125", "0", "1000", "10", "15"}, be));
    const MasterDescription m = ReadMasterDescription(dir.path(), "M.RXV");
    ASSERT_TRUE(m.result.ok());
    ASSERT_EQ(m.list.size(), 1u);
    EXPECT_EQ(m.list.items()[0].Name, "Z\xC3\xA4hler \xE2\x82\xAC");
    EXPECT_EQ(m.list.items()[0].FactoryValue, 125);
    EXPECT_EQ(m.result.unmapped, 0u);

    dir.write(kLanguageFileName, utf16({"{*Deutsch*}", "12|Gr\xC3\xBC\xC3\x9F" "e"}, be));
    ASSERT_EQ(ReadLanguageNames(dir.path()), 1);
    ASSERT_TRUE(LoadLanguageSection(dir.path(), 0));
    EXPECT_EQ(Lang.Texts[12], "Gr\xC3\xBC\xC3\x9F" "e");

    dir.write(kMotorFileName, utf16({"$$;120;122", "Motor \xC3\xA4;550;400"}, be));
    ASSERT_EQ(LoadMotorData(dir.path()), 1);
    EXPECT_EQ(Motors.MotorLines[0], "Motor \xC3\xA4;550;400");
    EXPECT_EQ(Motors.MotorColumnParam[2], 122);

    dir.write(kSignalFileName, utf16({"@RX745", "#1612;32;V;0;Zwischenkreis;DC link", "", "@PNV745", "#1612;32;V;0;Zk;DC"}, be));
    EXPECT_EQ(LoadMeasurementSignals(dir.path()), 1);
    ASSERT_EQ(MesswerteStd.size(), 1u);
    EXPECT_EQ(MesswerteStd[0].PNum, 1612);

    dir.write("R.MES", utf16({"@1;1612;1;DC link;V;0", "1;0.000;5"}, be));
    MesFileData mes;
    std::string reason;
    EXPECT_FALSE(ReadMesFile(dir.file("R.MES"), Recorder.DateiKanal, mes, &reason));
    EXPECT_EQ(reason, Utf16RefusalText());
  }
}

TEST_F(TextFileTest, Utf8FilesReadAsTheyWereWritten) {
  // The readers take Windows-1252: a UTF-8 file is brought to it, its byte order mark gone.
  const struct { std::string bytes; std::vector<std::string> lines; bool utf8; size_t unmapped; } cases[] = {
      {"Gr\xFC\xDF" "e\r\n\xA7" "1\r\n", {"Grüße", "§1"}, false, 0},
      {"Gr\xC3\xBC\xC3\x9F" "e\r\n\xC2\xA7" "1\r\n", {"Grüße", "§1"}, true, 0},
      {"\xEF\xBB\xBF[GLOBAL]\r\nA=1\r\n", {"[GLOBAL]", "A=1"}, true, 0},
      {"\xE2\x82\xAC und \xCE\xA9", {"€ und ?"}, true, 1},
      {"\xED\xA0\x80 no surrogates", {"í\xC2\xA0€ no surrogates"}, false, 0},
      {"\xC0\xAF overlong", {"À¯ overlong"}, false, 0},
      {"\xEF\xBB\xBF[GLOBAL]\r\nMaster=S\xFC" "d\r\n", {"[GLOBAL]", "Master=Süd"}, false, 0},  // a mark before Windows-1252
  };
  for (const auto& c : cases) {
    dir.write("u.txt", c.bytes);
    TextLines t;
    ASSERT_TRUE(t.read(dir.file("u.txt"), true)) << c.bytes;
    EXPECT_EQ(t.wasUtf8(), c.utf8) << c.bytes;
    EXPECT_EQ(t.unmapped(), c.unmapped) << c.bytes;
    std::vector<std::string> lines;
    ASSERT_TRUE(ReadTextLines(dir.file("u.txt"), lines));
    EXPECT_EQ(lines, c.lines) << c.bytes;
  }
}

TEST_F(TextFileTest, LinesThatWouldNotFitInMemoryAreRefusedWithAWord) {
  // 32 Mi empty lines, each a string of its own, would need a gigabyte.
  test::WriteRepeated(dir.file("blank.txt"), "\n", size_t{32} << 20);
  const int code = test::UnderMemoryLimit(uint64_t{512} << 20, [&] {
    std::vector<std::string> lines;
    std::string reason;
    if (ReadTextLines(dir.file("blank.txt"), lines, {}, &reason)) return 1;
    return reason.find(std::to_string(size_t{32} << 20)) != std::string::npos ? 0 : 2;
  });
  EXPECT_EQ(code, 0);
}

TEST_F(TextFileTest, EachWrittenLineStaysOneLineToTheEnd) {
  // A break or an end-of-file mark inside a line: a reader would see other lines or none.
  const std::vector<std::string> lines = {"a\rb\nc", "d\x1A" "e", "f"};
  ASSERT_TRUE(WriteTextLines(dir.file("l.txt"), lines));
  EXPECT_EQ(dir.read("l.txt"), "a b c\r\nd e\r\nf\r\n");
  std::vector<std::string> back;
  ASSERT_TRUE(ReadTextLines(dir.file("l.txt"), back));
  EXPECT_EQ(back.size(), 3u);
  // For a file whose readers read past the mark, such as the settings, the mark stays.
  ASSERT_TRUE(WriteTextLines(dir.file("l.INI"), lines, nullptr, {.readerStopsAtCtrlZ = false}));
  EXPECT_EQ(dir.read("l.INI"), "a b c\r\nd\x1A" "e\r\nf\r\n");
}

TEST_F(TextFileTest, SaveGoesThroughAUniqueTemporaryFileAndALink) {
  // A file of the old fixed temporary name belongs to the user and stays.
  dir.write("set.RXP.tmp~", "mine");
  dir.write("set.RXP", "old");
  ::chmod(dir.file("set.RXP").c_str(), 0640);
  ASSERT_TRUE(WriteTextLines(dir.file("set.RXP"), {"neu", "Gr\xC3\xBC\xC3\x9F" "e"}));
  EXPECT_EQ(dir.read("set.RXP"), "neu\r\nGr\xFC\xDF" "e\r\n");
  EXPECT_EQ(dir.read("set.RXP.tmp~"), "mine");
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"set.RXP", "set.RXP.tmp~"}));
  struct stat st;
  ASSERT_EQ(::stat(dir.file("set.RXP").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);  // the file keeps its permissions

  // A new file gets the usual permissions, not those of a private temporary file.
  const mode_t old = ::umask(022);
  ASSERT_TRUE(WriteTextLines(dir.file("new.txt"), {"x"}));
  ::umask(old);
  ASSERT_EQ(::stat(dir.file("new.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);

  // Through a link (relative, and a chain of two) the file it points to is written; the
  // links stay links. A link to nowhere yet makes its file.
  TempDir other;
  other.write("Vesk.INI", "[A]\r\n");
  ASSERT_EQ(::symlink(other.file("Vesk.INI").c_str(), dir.file("abs.INI").c_str()), 0);
  ASSERT_EQ(::symlink("abs.INI", dir.file("rel.INI").c_str()), 0);
  ASSERT_TRUE(WriteTextLines(dir.file("rel.INI"), {"[B]"}));
  EXPECT_EQ(other.read("Vesk.INI"), "[B]\r\n");
  ASSERT_EQ(::lstat(dir.file("rel.INI").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::lstat(dir.file("abs.INI").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(namesIn(other.path()), std::vector<std::string>{"Vesk.INI"});
  ASSERT_EQ(::symlink("later.INI", dir.file("dangling.INI").c_str()), 0);
  ASSERT_TRUE(WriteTextLines(dir.file("dangling.INI"), {"x"}));
  EXPECT_EQ(dir.read("later.INI"), "x\r\n");

  // Two saves of one file at the same time (two running programs) both complete.
  SafeFileWriter a(dir.file("set.RXP")), b(dir.file("set.RXP"));
  a.write("first\r\n");
  b.write("second\r\n");
  EXPECT_TRUE(a.commit());
  EXPECT_TRUE(b.commit());
  EXPECT_EQ(dir.read("set.RXP"), "second\r\n");
}

TEST_F(TextFileTest, FailedSaveSaysWhichStepFailedAndKeepsTheFile) {
  for (int n = 522; n <= 525; ++n) Lang.Texts[n] = "Schritt " + std::to_string(n);
  dir.write("set.RXP", "before");
  rlimit oldFiles{}, oldSize{};
  getrlimit(RLIMIT_NOFILE, &oldFiles);
  getrlimit(RLIMIT_FSIZE, &oldSize);
  void (*oldHandler)(int) = SIG_DFL;
  const struct {
    const char* what;
    std::string path;
    std::function<void()> arrange, undo;
    std::string error;  // the start of the message
  } cases[] = {
      {"no temporary file can be made", dir.file("set.RXP"),
       [&] {
         rlimit none = oldFiles;
         none.rlim_cur = 0;  // no descriptor left for the new file
         setrlimit(RLIMIT_NOFILE, &none);
       },
       [&] { setrlimit(RLIMIT_NOFILE, &oldFiles); }, "Schritt 522: " + dir.path() + " ("},
      {"disk fills up while writing", dir.file("set.RXP"),
       [&] {
         oldHandler = std::signal(SIGXFSZ, SIG_IGN);
         rlimit small = oldSize;
         small.rlim_cur = 1000;
         setrlimit(RLIMIT_FSIZE, &small);
       },
       [&] {
         setrlimit(RLIMIT_FSIZE, &oldSize);
         std::signal(SIGXFSZ, oldHandler);
       },
       "Schritt 523: " + dir.file("set.RXP") + " ("},
      {"target is read-only", dir.file("set.RXP"), [&] { ::chmod(dir.file("set.RXP").c_str(), 0444); },
       [&] { ::chmod(dir.file("set.RXP").c_str(), 0644); }, "Schritt 525: " + dir.file("set.RXP")},
      {"link to a device", dir.file("zero.INI"), [&] { ::symlink("/dev/zero", dir.file("zero.INI").c_str()); },
       [&] { ::unlink(dir.file("zero.INI").c_str()); }, "kein Dateityp zum Schreiben: /dev/zero"},
      // Links pointing round in a loop: refused, and the link stays a link.
      {"links in a loop", dir.file("loop.INI"),
       [&] {
         ::symlink("back.INI", dir.file("loop.INI").c_str());
         ::symlink("loop.INI", dir.file("back.INI").c_str());
       },
       [&] {
         struct stat st;
         EXPECT_TRUE(::lstat(dir.file("loop.INI").c_str(), &st) == 0 && S_ISLNK(st.st_mode));
         ::unlink(dir.file("loop.INI").c_str());
         ::unlink(dir.file("back.INI").c_str());
       },
       "zu viele symbolische Verknüpfungen: " + dir.file("loop.INI")},
      {"folder in the way", dir.file("sub"), [&] { ::mkdir(dir.file("sub").c_str(), 0755); },
       [&] { ::rmdir(dir.file("sub").c_str()); }, "kein Dateityp zum Schreiben: " + dir.file("sub")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.arrange();
    std::string error;
    const bool written = WriteTextLines(c.path, std::vector<std::string>(200, std::string(50, 'x')), &error);
    c.undo();
    EXPECT_FALSE(written);
    EXPECT_EQ(error.substr(0, c.error.size()), c.error);
    EXPECT_EQ(dir.read("set.RXP"), "before");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"set.RXP"});  // no temporary file left
  }
}

// Runs FN as the user nobody in a child process (as root), or as we are; its result.
bool asOrdinaryUser(const std::function<bool()>& fn) {
  if (::geteuid() != 0) return fn();
  const passwd* nobody = ::getpwnam("nobody");
  if (!nobody) return false;
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(2);
    ::_exit(fn() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(TextFileTest, ReadOnlyFolderWithAWritableFileSaysWhatToDo) {
  if (::geteuid() == 0 && !::getpwnam("nobody")) GTEST_SKIP() << "no user nobody to drop to";
  Lang.Texts[522] = "Keine Zwischendatei";
  Lang.Texts[526] = "Ordner braucht Schreibrecht";
  dir.write("Vesk.INI", "[GLOBAL]\r\n");
  ::chmod(dir.path().c_str(), 0555);
  ::chmod(dir.file("Vesk.INI").c_str(), 0666);
  const std::string ini = dir.file("Vesk.INI"), folder = dir.path();
  EXPECT_TRUE(asOrdinaryUser([&] {
    std::string error;
    if (WriteTextLines(ini, {"[NEU]"}, &error)) return false;
    return error.rfind("Keine Zwischendatei: " + folder + " (", 0) == 0 &&
           error.find("\rOrdner braucht Schreibrecht") != std::string::npos;
  }));
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_EQ(dir.read("Vesk.INI"), "[GLOBAL]\r\n");
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Vesk.INI"});
}

TEST_F(TextFileTest, IniEntriesFollowProfileRules) {
  dir.writeLines("Vesk.INI", {"[PORTS]", "COM5=/dev/a", "com5=/dev/shadowed", "Com7 = /dev/b", "[Other]",
                              "COM9=/dev/other", "[ports]", "COM8=/dev/c", "COM7=/dev/late"});
  IniFile ini(dir.file("Vesk.INI"));
  EXPECT_EQ(ini.entries("Ports"), (std::vector<std::pair<std::string, std::string>>{
                                      {"COM5", "/dev/a"}, {"Com7", "/dev/b"}, {"COM8", "/dev/c"}}));
  EXPECT_EQ(ini.keys("PORTS"), (std::vector<std::string>{"COM5", "Com7", "COM8"}));
  EXPECT_EQ(ini.readString("PORTS", "com7", ""), "/dev/b");
  ini.writeString("ports", "COM10", "/dev/new");
  ini.writeString("PORTS", "COM5", "/dev/changed");
  EXPECT_EQ(ini.readString("Ports", "com10", ""), "/dev/new");
  EXPECT_EQ(ini.entries("PORTS").front().second, "/dev/changed");
  EXPECT_EQ(ini.entries("PORTS").size(), 4u);
  EXPECT_TRUE(ini.readError().empty());

  // Runs of blank lines and of comments are kept line for line; a new key goes after the
  // section's last key, before the blank lines that end it.
  const std::vector<std::string> text = {"; Kopf", "; zweite", "", "", "[A]", "x=1", "; c", "nonsense", "", " ", "",
                                         "[B]", "", "y=2"};
  dir.writeLines("runs.INI", text);
  IniFile runs(dir.file("runs.INI"));
  EXPECT_EQ(runs.lines(), text);
  runs.writeString("A", "z", "3");
  std::vector<std::string> expected = text;
  expected.insert(expected.begin() + 8, "z=3");
  EXPECT_EQ(runs.lines(), expected);
}

}  // namespace
}  // namespace vesk
