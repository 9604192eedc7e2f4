#include <gtest/gtest.h>

#include <sys/stat.h>

#include "drive/reset.h"
#include "fixtures/memory_limit.h"
#include "fixtures/temp_dir.h"
#include "model/global.h"
#include "base/conv.h"
#include "model/text_file.h"
#include "monitor/channels.h"
#include "monitor/chart_data.h"
#include "monitor/mes_file.h"

namespace vesk {
namespace {

using test::TempDir;

class MesFile : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    Lang.Texts[214] = " Kembarune measurement file";
    Lang.Texts[180] = " Channels: @Active;Parameter;Address;Name;Unit;Bit";
    Lang.Texts[218] = "Channel;Time [s];Value";
    for (size_t k = 1; k <= 8; ++k) {
      channels[k].Typ = "--";
      channels[k].Adresse = 1;
    }
    channels[1] = {true, 3458, 1, "Actual speed", "mm/s", 0, 100, 0x21, 0, 1, 0xFF};
    channels[2] = {false, 1612, 1, "DC link", "V", 1, 1, 0x10, 0, 0, 0};
    channels[5] = {true, 1992, 1, "Status fault", "", 1000, 1, 0, 4, 2, 0};
    channels[8].Typ = "Kühlkörper";  // written in the file's own code page
  }
  void TearDown() override { ResetGlobals(); }

  std::array<TKanal, 9> reset() const {
    std::array<TKanal, 9> r{};
    for (size_t k = 1; k <= 8; ++k) {
      r[k].Aktiv = false, r[k].PNum = 0, r[k].Adresse = 1, r[k].Typ = "--", r[k].Einheit.clear(), r[k].Bit = 0;
    }
    return r;
  }

  TempDir dir;
  std::array<TKanal, 9> channels{};
};

TEST_F(MesFile, WrittenLayout) {
  const std::vector<TMessPunkt> samples = {{0, 1234.5678, 1}, {0.25, -3, 2}, {12.5, 21, 5}, {1.0, 7.5, 9}};
  ASSERT_TRUE(WriteMesFile(dir.file("a.MES"), channels, samples, ','));
  const std::string expected =
      "// Kembarune measurement file\r\n"
      "// Channels: @Active;Parameter;Address;Name;Unit;Bit\r\n"
      "@1;3458;1;Actual speed;mm/s;0\r\n"
      "@0;1612;1;DC link;V;0\r\n"
      "@0;0;1;--;;0\r\n"
      "@0;0;1;--;;0\r\n"
      "@1;1992;1;Status fault;;4\r\n"
      "@0;0;1;--;;0\r\n"
      "@0;0;1;--;;0\r\n"
      "@0;0;1;K\xFChlk\xF6rper;;0\r\n"
      "// Channel;Time [s];Value\r\n"
      "1;0.000; 1234,57\r\n"   // two decimals, padded to 8
      "2;0.250;    -3,0\r\n"   // one decimal
      "5;12.500;21\r\n"        // no decimals: no padding
      "9;1.000;8\r\n";         // a channel outside the table: whole number
  EXPECT_EQ(dir.read("a.MES"), expected);
}

TEST_F(MesFile, RoundTripKeepsSamplesNotDecimals) {
  std::vector<TMessPunkt> samples;
  for (int i = 0; i < 50; ++i) samples.push_back({i * 0.125, i * 1.25 - 20, static_cast<uint8_t>(i % 3 == 0 ? 5 : 1)});
  // The second heading holds what would end or split the file: the old end-of-file mark and
  // a line break, from a language file.
  for (const auto& [sep, heading] : {std::pair<char, std::string>{'.', " Messdatei"}, {',', " Mess\x1A" "datei\r\n"}}) {
    Lang.Texts[214] = heading;
    ASSERT_TRUE(WriteMesFile(dir.file("r.MES"), channels, samples, sep));
    MesFileData d;
    ASSERT_TRUE(ReadMesFile(dir.file("r.MES"), reset(), d));
    ASSERT_EQ(d.samples.size(), samples.size());
    for (size_t i = 0; i < samples.size(); ++i) {
      EXPECT_DOUBLE_EQ(d.samples[i].Time, samples[i].Time);
      EXPECT_NEAR(d.samples[i].Value, samples[i].Value, samples[i].Kanal == 1 ? 0.005 : 0.5);
      EXPECT_EQ(d.samples[i].Kanal, samples[i].Kanal);
    }
    EXPECT_TRUE(d.channels[1].Aktiv);
    EXPECT_EQ(d.channels[1].Einheit, "mm/s");
    EXPECT_EQ(d.channels[1].Flag, 0);  // decimals are not in the channel lines
    // but in the values, as the writer gave them.
    EXPECT_EQ(d.decimals[1], std::min(channels[1].Flag >> 4, 3));
    EXPECT_EQ(d.decimals[5], std::min(channels[5].Flag >> 4, 3));
    EXPECT_EQ(d.channels[5].Bit, 4);
    EXPECT_EQ(d.channels[8].Typ, "Kühlkörper");
    EXPECT_EQ(d.hasLine, (std::array<bool, 9>{false, true, true, true, true, true, true, true, true}));
  }
}

TEST_F(MesFile, ReaderRules) {
  dir.write("x.MES",
            "@1;11;\r\n"                     // a channel line of too few fields: numbers 0, texts empty
            "1;2;3\r\n"                      // five characters or fewer: skipped
            "// 1;2.0;3\r\n"                 // comment
            "1;0,5;-1,25\n"                  // LF alone ends a line too
            "@0;1614;2;Current;A;0;x;y\r\n"
            "@2;1;1;a;b;1\r\n"
            "3;  1.5;  12.75;rest\r"         // leading blanks, extra fields
            "@1;3440;200;In;;7\r\n"
            "@1;1;1;5;;\r\n@1;1;1;6;;\r\n@1;1;1;7;;\r\n@1;1;1;8;;\r\n@1;1;1;9th;;\r\n"
            "4;9.000;1\x1A"                  "5;9.500;2\r\n");
  MesFileData d;
  ASSERT_TRUE(ReadMesFile(dir.file("x.MES"), reset(), d));
  EXPECT_TRUE(d.channels[1].Aktiv);
  EXPECT_EQ(d.channels[1].PNum, 11);
  EXPECT_EQ(d.channels[1].Adresse, 0);
  EXPECT_EQ(d.channels[1].Typ, "");
  EXPECT_FALSE(d.channels[2].Aktiv);
  EXPECT_EQ(d.channels[2].Adresse, 2);
  EXPECT_EQ(d.channels[2].Einheit, "A");
  EXPECT_FALSE(d.channels[3].Aktiv);  // only "@1" means active
  EXPECT_EQ(d.channels[4].Adresse, 200);
  EXPECT_EQ(d.channels[4].Bit, 7);
  EXPECT_EQ(d.channels[8].Typ, "8");  // a ninth channel line has no place
  ASSERT_EQ(d.samples.size(), 3u);    // Ctrl-Z ends the text
  EXPECT_EQ(d.samples[0].Kanal, 1);
  EXPECT_DOUBLE_EQ(d.samples[0].Time, 0.5);
  EXPECT_DOUBLE_EQ(d.samples[0].Value, -1.25);
  EXPECT_DOUBLE_EQ(d.samples[1].Time, 1.5);
  EXPECT_DOUBLE_EQ(d.samples[1].Value, 12.75);
  EXPECT_EQ(d.samples[2].Kanal, 4);

  // A file of four channel lines leaves channels 5 to 8 at their reset values.
  dir.write("four.MES", "@1;1;1;a;;0\r\n@1;2;1;b;;0\r\n@1;3;1;c;;0\r\n@1;4;1;d;;0\r\n");
  ASSERT_TRUE(ReadMesFile(dir.file("four.MES"), reset(), d));
  EXPECT_TRUE(d.samples.empty());
  EXPECT_EQ(d.channels[5].Typ, "--");
  EXPECT_EQ(d.channels[5].Adresse, 1);
  EXPECT_FALSE(d.hasLine[5]);
}

TEST_F(MesFile, SplitIntoSevenFields) {
  struct Case { std::string line; std::array<std::string, 8> f; };
  const Case cases[] = {
      {"a;b;c", {"", "a", "b", "c", "", "", "", ""}},
      {"1;2;3;4;5;6;7;8;9", {"", "1", "2", "3", "4", "5", "6", "7;8;9"}},
      {";;", {"", "", "", "", "", "", "", ""}},
      {"a;" + std::string(1100, 'x') + ";z", {"", "a", std::string(1024, 'x'), "", "", "", "", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitMesLine(c.line), c.f) << c.line.substr(0, 20);
}

TEST_F(MesFile, FailuresLeaveFilesAlone) {
  std::string error;
  MesFileData d;
  d.samples.push_back({1, 1, 1});
  EXPECT_FALSE(ReadMesFile(dir.file("missing.MES"), reset(), d, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(d.samples.empty());

  dir.write("ro.MES", "old");
  ::chmod(dir.file("ro.MES").c_str(), 0444);
  EXPECT_FALSE(WriteMesFile(dir.file("ro.MES"), channels, {{1, 1, 1}}, '.', &error));
  EXPECT_EQ(dir.read("ro.MES"), "old");
  EXPECT_FALSE(WriteMesFile(dir.file("no/such/folder.MES"), channels, {}, '.', &error));

  // An empty list writes the header alone.
  ASSERT_TRUE(WriteMesFile(dir.file("empty.MES"), channels, {}, '.'));
  EXPECT_TRUE(ReadMesFile(dir.file("empty.MES"), reset(), d));
  EXPECT_TRUE(d.samples.empty());
}

// A file longer than the pieces the reader takes: lines cut at every place a piece can cut
// them (inside a field, between CR and LF, after a lone CR) read as if the file were whole,
// and the progress goes up to the file's size.
TEST_F(MesFile, LongFileReadInPiecesAsAWhole) {
  constexpr size_t kPiece = size_t{1} << 20;  // the reader's piece
  std::string text = "@1;1612;1;DC link;V;0\r\n";
  std::vector<TMessPunkt> expected;
  // A sample line; WIDTH pads its value with leading blanks to that many characters.
  auto add = [&](const char* end, int width = 0) {
    const auto i = expected.size();
    const TMessPunkt p{static_cast<double>(i) / 1000, static_cast<double>(i % 997), static_cast<uint8_t>(i % 8 + 1)};
    char line[64];
    std::snprintf(line, sizeof line, "%u;%.3f;%*d%s", p.Kanal, p.Time, width, static_cast<int>(p.Value), end);
    text += line;
    expected.push_back(p);
  };
  // Up to a piece's end; there a CR on the last byte of the first piece, its LF first in the
  // next.
  while (text.size() < kPiece - 40) add("\r\n");
  const size_t head = text.size() + std::snprintf(nullptr, 0, "%u;%.3f;", unsigned(expected.size() % 8 + 1),
                                                  static_cast<double>(expected.size()) / 1000);
  add("\r", static_cast<int>(kPiece - 1 - head));
  ASSERT_EQ(text.size(), kPiece);
  text += "\n";
  // Lone CR, lone LF, then a line cut at the next piece's border.
  add("\r");
  add("\n");
  while (text.size() < 2 * kPiece + 30) add("\r\n");
  add("");  // the last line has no end
  const std::string path = dir.file("long.MES");
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  MesFileData d;
  std::vector<uint64_t> progress;
  ASSERT_TRUE(ReadMesFile(path, reset(), d, nullptr, [&](uint64_t done, uint64_t total) {
    EXPECT_EQ(total, text.size());
    progress.push_back(done);
    return true;
  }));
  ASSERT_EQ(d.samples.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(d.samples[i].Kanal, expected[i].Kanal) << i;
    EXPECT_DOUBLE_EQ(d.samples[i].Time, expected[i].Time) << i;
    EXPECT_DOUBLE_EQ(d.samples[i].Value, expected[i].Value) << i;
    if (HasFailure()) break;
  }
  EXPECT_EQ(progress, (std::vector<uint64_t>{kPiece, 2 * kPiece, text.size()}));
  // Sized from the lines read so far in one walk: little more room than the file has lines.
  EXPECT_LE(d.samples.capacity(), expected.size() + expected.size() / 16 + 64);

  // Cancelled at the first piece: nothing of the file is kept.
  bool cancelled = false;
  std::string error;
  EXPECT_FALSE(ReadMesFile(path, reset(), d, &error, [](uint64_t, uint64_t) { return false; }, &cancelled));
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(d.samples.empty());
  EXPECT_FALSE(d.hasLine[1]);
  EXPECT_TRUE(error.empty());
}

TEST_F(MesFile, DamagedFilesUnderAMemoryLimit) {
  // 32 MiB of bare line feeds hold no sample: reading them takes no room for samples. Lines
  // of a sample each that would not fit beside the program are refused with a word.
  struct Case { const char* name; std::string line; size_t lines; bool read; };
  const Case cases[] = {
      {"blank lines", "\n", size_t{32} << 20, true},
      {"CR LF pairs", "\r\n", size_t{16} << 20, true},
      {"more samples than fit", "1;0.0;1\n", size_t{5} << 20, false},
      // What a file holds after a power loss: zero bytes and no line end. Only one line's
      // worth is ever held; the refusal names the line.
      {"an endless line of zero bytes", std::string(1, '\0'), size_t{256} << 20, false},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file("big.MES");
    test::WriteRepeated(path, c.line, c.lines);
    const int code = test::UnderMemoryLimit(uint64_t{64} << 20, [&] {
      MesFileData d;
      std::string error;
      const bool read = ReadMesFile(path, reset(), d, &error);
      if (read) return d.samples.empty() ? 0 : 1;
      if (error == MesLongLineText(1)) return 2;
      return error.find("5242880") != std::string::npos ? 2 : 5;
    });
    EXPECT_EQ(code, c.read ? 0 : 2) << c.name;
  }
}

TEST_F(MesFile, ForeignEncodingsAndTimes) {
  struct Case { const char* name; std::string bytes; };
  const std::string body = "@1;100;1;K\xC3\xBChler;\xC2\xB0" "C;0\r\n1;0.000;5\r\n1;20.000;6\r\n";
  const Case cases[] = {
      {"Windows-1252", "// Kopf\r\n@1;100;1;K\xFChler;\xB0" "C;0\r\n1;0.000;5\r\n1;20.000;6\r\n"},
      {"UTF-8", "// Kopf\r\n" + body},
      {"UTF-8 with a byte order mark", "\xEF\xBB\xBF// Kopf\r\n" + body},
      {"byte order mark before a channel line", "\xEF\xBB\xBF" + body},
  };
  for (const Case& c : cases) {
    dir.write("enc.MES", c.bytes);
    MesFileData d;
    ASSERT_TRUE(ReadMesFile(dir.file("enc.MES"), reset(), d)) << c.name;
    EXPECT_TRUE(d.hasLine[1]) << c.name;
    EXPECT_EQ(d.channels[1].Typ, "Kühler") << c.name;
    EXPECT_EQ(d.channels[1].Einheit, "°C") << c.name;
    ASSERT_EQ(d.samples.size(), 2u) << c.name;  // the header line is no sample
    EXPECT_EQ(d.unusableTimes, 0u) << c.name;
  }
  // Times no recording can have are counted and left out of the time range.
  dir.write("times.MES", "1;0.000;5\r\n1;1e300;7\r\n1;-1e300;8\r\n1;20.000;6\r\n");
  MesFileData d;
  ASSERT_TRUE(ReadMesFile(dir.file("times.MES"), reset(), d));
  EXPECT_EQ(d.samples.size(), 4u);
  EXPECT_EQ(d.unusableTimes, 2u);
  std::array<bool, 9> shown{};
  shown[1] = true;
  const ChartExtent extent = BuildChartExtent(d.samples, reset(), shown);
  EXPECT_EQ(extent.tmin, 0.0);
  EXPECT_EQ(extent.tmax, 20.0);
  EXPECT_EQ(extent.channel[1].count, 2);
}

// Lines that are none of the file's kinds refuse the file, naming the first of them; nothing
// of it is kept. A number is never read as 0 or as its leading digits.
TEST_F(MesFile, BadLinesRefuseTheFileWithTheirNumber) {
  const struct { const char* what; std::string line; } cases[] = {
      {"a channel outside 1 to 8", "9;0.000;5"},
      {"channel 0", "0;0.000;5"},
      {"a time with a unit", "1;0.5 s;5"},
      {"a value with a unit", "1;0.500;5 A"},
      {"a value with two points", "1;0.500;5.0.1"},
      {"a missing value", "1;0.500"},
      {"words", "Messung vom 3.5."},
      {"a value beyond a double", "1;0.500;1e999"},
      {"not a number", "1;0.500;nan"},
      {"an address beyond 8 bits", "@1;1612;300;DC link;V;0"},
      {"a bit beyond 8 bits", "@1;1612;1;DC link;V;258"},
      {"a parameter number with letters", "@1;16x;1;DC link;V;0"},
      {"a NUL byte in a sample", std::string("1;0.0\0\0;5", 10)},
  };
  for (const auto& c : cases) {
    dir.write("bad.MES", "//Kopf\r\n@1;1612;1;DC link;V;0\r\n\r\n1;0.000;5\r\n" + c.line + "\r\n1;0.250;6\r\n");
    MesFileData d;
    std::string error;
    EXPECT_FALSE(ReadMesFile(dir.file("bad.MES"), reset(), d, &error)) << c.what;
    EXPECT_EQ(error, MesBadLineText(5, c.line)) << c.what;
    EXPECT_NE(error.find(" 5\r"), std::string::npos) << c.what;
    EXPECT_TRUE(d.samples.empty()) << c.what;
    EXPECT_FALSE(d.hasLine[1]) << c.what;
  }
  // A line longer than any line of the file is refused by its number as soon as it is seen.
  dir.write("long.MES", "1;0.000;5\r\n" + std::string(kMesMaxLine + 1, 'x') + "\r\n1;0.250;6\r\n");
  MesFileData d;
  std::string error;
  EXPECT_FALSE(ReadMesFile(dir.file("long.MES"), reset(), d, &error));
  EXPECT_EQ(error, MesLongLineText(2));
  dir.write("long.MES", "1;0.000;5\r\n" + std::string(kMesMaxLine, 'x') + "\r\n1;0.250;6\r\n");
  EXPECT_FALSE(ReadMesFile(dir.file("long.MES"), reset(), d, &error));  // not too long, but no sample
  EXPECT_EQ(error, MesBadLineText(2, std::string(kMesMaxLine, 'x')));
  // UTF-16 is refused, saying so.
  dir.write("u16.MES", std::string("\xFF\xFE/\0/\0", 6));
  EXPECT_FALSE(ReadMesFile(dir.file("u16.MES"), reset(), d, &error));
  EXPECT_EQ(error, Utf16RefusalText());
}

// The same columns as a spreadsheet exports them: separated by tabs or commas, fields in
// double quotes, empty rows, values with either decimal point.
TEST_F(MesFile, SpreadsheetFormsCarryingTheSameColumns) {
  const struct { const char* what; std::string text; } cases[] = {
      {"tabs", "// Kanal\tZeit\tWert\r\n@1\t1612\t1\tDC link\tV\t0\r\n1\t0.000\t5,5\r\n2\t0.250\t-6\r\n"},
      {"commas", "\"// Kanal\",Zeit,Wert\n@1,1612,1,DC link,V,0\n1,0.000,\"5,5\"\n2,0.250,-6\n,,\n"},
      {"quoted with semicolons", "\"@1\";\"1612\";\"1\";\"DC link\";\"V\";\"0\"\r\n\"1\";\"0.000\";\"5.5\"\r\n"
                                 "\"2\";\"0,250\";\"  -6 \";;;\r\n;;;;;;\r\n"},
  };
  for (const auto& c : cases) {
    dir.write("sheet.MES", c.text);
    MesFileData d;
    std::string error;
    ASSERT_TRUE(ReadMesFile(dir.file("sheet.MES"), reset(), d, &error)) << c.what << ": " << error;
    EXPECT_TRUE(d.channels[1].Aktiv) << c.what;
    EXPECT_EQ(d.channels[1].PNum, 1612) << c.what;
    EXPECT_EQ(d.channels[1].Typ, "DC link") << c.what;
    EXPECT_EQ(d.channels[1].Einheit, "V") << c.what;
    ASSERT_EQ(d.samples.size(), 2u) << c.what;
    EXPECT_EQ(d.samples[0].Kanal, 1) << c.what;
    EXPECT_DOUBLE_EQ(d.samples[0].Value, 5.5) << c.what;
    EXPECT_EQ(d.samples[1].Kanal, 2) << c.what;
    EXPECT_DOUBLE_EQ(d.samples[1].Time, 0.25) << c.what;
    EXPECT_DOUBLE_EQ(d.samples[1].Value, -6) << c.what;
  }
}

// Whatever the program saves it reads again: channel texts that hold a ";" or begin with a
// quote are written in quotes; plain ones as they are.
TEST_F(MesFile, ChannelTextsReadBackAsSaved) {
  std::array<TKanal, 9> ch = channels;
  ch[1].Typ = "Strom; Phase 1";
  ch[2].Typ = "\"Zoll\" 3";
  ch[3].Einheit = "a\"b";
  ch[4].PNum = 70000;
  ASSERT_TRUE(WriteMesFile(dir.file("t.MES"), ch, {{0, 1, 1}}, '.'));
  const std::string text = dir.read("t.MES");
  EXPECT_NE(text.find(";\"Strom; Phase 1\";"), std::string::npos);
  EXPECT_NE(text.find(";\"\"\"Zoll\"\" 3\";"), std::string::npos);
  EXPECT_NE(text.find(";a\"b;"), std::string::npos);
  MesFileData d;
  std::string error;
  ASSERT_TRUE(ReadMesFile(dir.file("t.MES"), reset(), d, &error)) << error;
  EXPECT_EQ(d.channels[1].Typ, "Strom; Phase 1");
  EXPECT_EQ(d.channels[2].Typ, "\"Zoll\" 3");
  EXPECT_EQ(d.channels[3].Einheit, "a\"b");
  EXPECT_EQ(d.channels[4].PNum, 70000);
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(d.channels[static_cast<size_t>(k)].Bit, ch[static_cast<size_t>(k)].Bit) << k;
}

// The sample lines are formed in place, with the bytes the text routines give.
TEST_F(MesFile, SampleLinesAsTheTextRoutinesWriteThem) {
  const double values[] = {0, -0.0, 0.125, -0.125, 2.5, -2.5, 0.005, 1234.5678, -999.9999, 1e15, 1e300, -1e-300, 99.995};
  for (int d = 0; d <= 3; ++d) {
    std::array<TKanal, 9> ch{};
    ch[3].Flag = static_cast<uint8_t>(d << 4);
    for (double v : values) {
      for (double t : {0.0, 0.0005, 12.3456, -1.0, 1e12}) {
        const TMessPunkt p{t, v, 3};
        const std::string expected = "3;" + FloatToStr43(t) + ";" + FormatRounded(v, d, d == 0 ? 0 : 8, ',');
        EXPECT_EQ(MesSampleLine(p, ch, ','), expected) << v << " " << d;
      }
    }
  }
  EXPECT_EQ(FormatRounded(0.125, 2, 8, '.'), "    0.13");  // halves away from zero, as written
  EXPECT_EQ(FormatRounded(-0.004, 2, 8, ','), "    0,00");  // no "-0"
  EXPECT_EQ(FormatRounded(99.995, 2, 0, '.'), "100.00");
  EXPECT_EQ(FormatRounded(9.5, 0, 0, '.'), "10");
}

// Every field of the channels 1..8, in one comparable text.
std::string channelText(const std::array<TKanal, 9>& ch) {
  std::string s;
  for (size_t k = 1; k <= 8; ++k)
    s += std::to_string(k) + ":" + std::to_string(ch[k].Aktiv) + "," + std::to_string(ch[k].PNum) + "," +
         std::to_string(ch[k].Adresse) + "," + ch[k].Typ + "," + ch[k].Einheit + "," + std::to_string(ch[k].Idx) + "," +
         std::to_string(ch[k].Divisor) + "," + std::to_string(ch[k].Flag) + "," + std::to_string(ch[k].Bit) + "," +
         std::to_string(ch[k].Slot) + "," + std::to_string(ch[k].Farbe) + ";";
  return s;
}

TEST_F(MesFile, LoadFillsTheFileChannelsAndTheList) {
  for (size_t k = 1; k <= 8; ++k) channels[k].Typ = "Kanal " + std::to_string(k);
  channels[1].Flag = 0x10;  // written with one decimal, two below
  channels[4] = {true, 1614, 3, "Strom", "A", 0, 100, 0x20, 0, 0, 0};
  channels[7] = {true, 3440, 1, "Eingang", "", 0, 1, 0, 6, 0, 0};
  const std::vector<TMessPunkt> samples = {{0, 12.5, 1}, {0.5, 1.25, 4}, {1, 64, 7}, {1.5, 3, 5}};
  ASSERT_TRUE(WriteMesFile(dir.file("a.MES"), channels, samples, '.'));
  // What an earlier file left: fields a channel line names are reset, the others stay.
  for (size_t k = 1; k <= 8; ++k) {
    Recorder.DateiKanal[k] = {true, 99, 9, "alt", "alt", 7, 8, 0x05, 3, 4, 0x123456};
    Recorder.ChannelShown[k] = true;
  }
  Samples.append({9, 9, 2});

  const MesFileLoad load = LoadMesFile(dir.file("a.MES"));
  ASSERT_TRUE(load.read);
  EXPECT_FALSE(load.cancelled);
  EXPECT_EQ(load.count, samples.size());
  EXPECT_TRUE(Recorder.DatenVorhanden);
  ASSERT_EQ(Samples.size(), samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(Samples.items()[i].Kanal, samples[i].Kanal);
    EXPECT_DOUBLE_EQ(Samples.items()[i].Value, samples[i].Value);
  }
  for (size_t k = 1; k <= 8; ++k) {
    SCOPED_TRACE(k);
    const TKanal& c = Recorder.DateiKanal[k];
    EXPECT_TRUE(load.hasLine[k]);
    EXPECT_EQ(c.Typ, channels[k].Typ);
    EXPECT_EQ(c.PNum, channels[k].PNum);
    EXPECT_EQ(c.Adresse, channels[k].Adresse);
    EXPECT_EQ(c.Einheit, channels[k].Einheit);
    EXPECT_EQ(c.Bit, channels[k].Bit);
    EXPECT_EQ(c.Aktiv, channels[k].Aktiv);
    EXPECT_EQ(Recorder.ChannelShown[k], channels[k].Aktiv);
    EXPECT_EQ(c.Farbe, 0x123456);  // no channel line names it
  }
  // The read-outs keep the decimals the values carry: 12.5 one, 1.25 two (the low nibble stays).
  EXPECT_EQ(Recorder.DateiKanal[1].Flag, 0x15);
  EXPECT_EQ(Recorder.DateiKanal[4].Flag, 0x25);

  // Four channel lines: the channels without a line are not shown.
  dir.write("four.MES", "@1;1;1;a;;0\r\n@1;2;1;b;;0\r\n@0;3;1;c;;0\r\n@1;4;1;d;;0\r\n");
  const MesFileLoad four = LoadMesFile(dir.file("four.MES"));
  ASSERT_TRUE(four.read);
  EXPECT_EQ(four.count, 0u);
  EXPECT_FALSE(Recorder.DatenVorhanden);
  for (size_t k = 1; k <= 8; ++k) {
    EXPECT_EQ(four.hasLine[k], k <= 4) << k;
    EXPECT_EQ(Recorder.ChannelShown[k], k <= 4 && k != 3) << k;
  }
  EXPECT_EQ(Recorder.DateiKanal[5].Typ, "--");
}

// A file that is not read, or whose read is cancelled, changes nothing: not the list, not the
// file channels, not what is shown.
TEST_F(MesFile, FailedOrCancelledLoadChangesNothing) {
  Lang.Texts[181] = "Datei nicht lesbar";
  ASSERT_TRUE(WriteMesFile(dir.file("good.MES"), channels, {{0, 1, 1}, {1, 2, 5}}, '.'));
  dir.write("bad.MES", "@1;1;1;a;;0\r\nkein Messwert\r\n");
  for (size_t k = 1; k <= 8; ++k) {
    Recorder.DateiKanal[k] = {k % 2 == 0, static_cast<int32_t>(k), 2, "alt", "m", 7, 8, 0x05, 3, 4, 0x123456};
    Recorder.ChannelShown[k] = k % 3 == 0;
  }
  Recorder.DatenVorhanden = true;
  Samples.append({9, 9, 2});
  const std::string before = channelText(Recorder.DateiKanal);
  const std::array<bool, 9> shownBefore = Recorder.ChannelShown;

  const struct {
    std::string path;
    bool cancel;
  } cases[] = {{dir.file("missing.MES"), false}, {dir.file("bad.MES"), false}, {dir.file("good.MES"), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const MesFileLoad load = LoadMesFile(c.path, [&c](uint64_t, uint64_t) { return !c.cancel; });
    EXPECT_FALSE(load.read);
    EXPECT_EQ(load.cancelled, c.cancel);
    if (!c.cancel) {
      EXPECT_FALSE(load.error.empty());
      EXPECT_EQ(load.failureMessage(c.path), "Datei nicht lesbar: " + c.path + "\r" + load.error);
    }
    EXPECT_EQ(channelText(Recorder.DateiKanal), before);
    EXPECT_EQ(Recorder.ChannelShown, shownBefore);
    EXPECT_TRUE(Recorder.DatenVorhanden);
    ASSERT_EQ(Samples.size(), 1u);
    EXPECT_EQ(Samples.items()[0].Kanal, 2);
  }
}

TEST(MesFileName, ExtensionInAnyCase) {
  const struct {
    const char* path;
    bool mes;
  } cases[] = {{"/a/b.MES", true}, {"/a/b.mes", true}, {"b.Mes", true}, {"/a/b.MESS", false},
               {"/a.MES/b", false}, {"/a/b", false},   {"/a/b.ME", false}, {".MES", true}};
  for (const auto& c : cases) EXPECT_EQ(IsMesFileName(c.path), c.mes) << c.path;
}

}  // namespace
}  // namespace vesk
