#include <gtest/gtest.h>

#include <vector>

#include "drive/reset.h"
#include "link/exchange.h"
#include "link/serial_settings.h"
#include "link/telegram.h"
#include "model/global.h"
#include "model/language.h"

namespace vesk {
namespace {

// A link of its own on a clock of its own: the exchange's messages and questions.
struct TestLink {
  struct : Clock {
    int64_t nowMs() override { return 1000; }
  } clock;
  DriveView view;
  TCOMManager ports;  // no port is present
  DriveLink link{clock, view, ports};
};

std::vector<uint8_t> sent(const LinkState& Link) { return {Link.SendBuf.begin(), Link.SendBuf.begin() + 16}; }

// Puts an answer frame into RecvBuf with a correct BCC unless told otherwise.
void answer(LinkState& Link, std::vector<uint8_t> body, bool goodBcc = true) {
  Link.RecvBuf.fill(0);
  body.push_back(Bcc(body.data(), static_cast<int>(body.size())) ^ (goodBcc ? 0 : 0xFF));
  std::copy(body.begin(), body.end(), Link.RecvBuf.begin());
}

TEST(Telegram, RequestFrames) {
  LinkState Link;
  Link.BuildSendTelegram(kCmdReadDescription, 1, 1990, 6, 0);
  EXPECT_EQ(sent(Link), (std::vector<uint8_t>{0x02, 0x0E, 0x01, 0x47, 0xC6, 0, 0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0x8A}));
  Link.BuildSendTelegram(kCmdWritePara, 1, 300, 0, -1);
  EXPECT_EQ((std::vector<uint8_t>(Link.SendBuf.begin() + 7, Link.SendBuf.begin() + 11)),
            (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  Link.BuildSendTelegram(kCmdWritePara, 1, 300, 0, (int64_t(1) << 32) + 5);
  EXPECT_EQ(Link.SendBuf[10], 5);
  EXPECT_EQ(Link.SendBuf[7], 0);
  std::array<uint8_t, 16> rec{};
  BuildTelegram(rec, kCmdReadPara, 1, 1614, 0, 0);
  EXPECT_EQ(rec[2], 0x81);
  BuildTelegram(rec, kCmdReadPara, 0x80, 1614, 0, 0);
  EXPECT_EQ(rec[2], 0x00);
  EXPECT_EQ(rec[15], Bcc(rec.data(), 15));
}

TEST(Telegram, AnswerCheckTable) {
  LinkState Link;
  Link.BuildSendTelegram(kCmdReadPara, 1, 1992, 3, 0);
  const struct { std::vector<uint8_t> body; bool goodBcc; bool recording; int32_t status; } cases[] = {
      {{2, 14, 1, 0x17, 0xC8, 0, 3, 0, 0, 0, 5, 0, 0, 0, 0}, true, false, 0},
      {{2, 14, 1, 0x77, 0xC8, 0, 3, 0, 0, 0, 17, 0, 0, 0, 0}, true, false, 8},
      {{2, 14, 1, 0x77, 0xC9, 0, 3, 0, 0, 0, 17, 0, 0, 0, 0}, true, false, 12},
      {{2, 14, 1, 0x77, 0xC8, 0, 3, 0, 0, 0, 17, 0, 0, 0, 0}, false, false, 2},  // BCC decides alone
      {{2, 14, 1, 0x17, 0xC8, 0, 4, 0, 0, 0, 5, 0, 0, 0, 0}, true, false, 4},
      {{2, 14, 1, 0x17, 0xC8, 0, 4, 0, 0, 0, 5, 0, 0, 0, 0}, true, true, 0},     // recording: no echo check
  };
  for (const auto& c : cases) {
    answer(Link, c.body, c.goodBcc);
    Link.CheckAnswer(c.recording);
    EXPECT_EQ(Link.CommStatus, c.status);
    EXPECT_EQ(Link.BusyFlag, c.status != 0);
  }
  Link.RecvBuf.fill(0);
  Link.RecvBuf[0] = 2;  // LGE 0: XOR 0x02 against 0x00
  Link.CheckAnswer(false);
  EXPECT_EQ(Link.CommStatus, 2);
  Link.RecvBuf[1] = 200;  // longer than the buffer: refused, nothing read past it
  Link.CheckAnswer(false);
  EXPECT_EQ(Link.CommStatus, 2);
}

// The answer's code must fit the request's command: a read is answered as read, a write as
// written, a description as a description, a text read as a text or a value; an error answer
// fits all. Another kind with the right echo is a wrong answer, and stale on the line.
TEST(Telegram, TheAnswersKindMustFitTheRequest) {
  LinkState Link;
  const struct { uint8_t command; uint8_t code; bool fits; } cases[] = {
      {kCmdReadPara, 1, true},       {kCmdReadPara, 2, false},       {kCmdReadPara, 15, false},
      {kCmdReadPara, 7, true},       {kCmdWritePara, 2, true},       {kCmdWritePara, 1, false},
      {kCmdEEWrite, 2, true},        {kCmdEEWrite, 1, false},        {kCmdWriteStore, 2, true},
      {kCmdWriteStore, 14, false},   {kCmdReadDescription, 4, true}, {kCmdReadDescription, 1, false},
      {kCmdFetchText, 15, true},     {kCmdFetchText, 1, true},       {kCmdFetchText, 2, false},
      {kCmdWriteStore, 7, true},
  };
  for (const auto& c : cases) {
    Link.BuildSendTelegram(c.command, 1, 120, 0, 7);
    answer(Link, {2, 14, 1, static_cast<uint8_t>(c.code << 4), 120, 0, 0, 0, 0, 5, 0xDC, 0, 0, 0, 0});
    Link.CheckAnswer(false);
    const int32_t want = (c.fits ? 0 : kCommEcho) | (c.code == 7 ? kCommErrorAnswer : 0);
    EXPECT_EQ(Link.CommStatus, want) << int(c.command >> 4) << " answered " << int(c.code);
    EXPECT_EQ(Link.StaleAnswer(Link.SendBuf.data()), !c.fits) << int(c.command >> 4) << " answered " << int(c.code);
    EXPECT_EQ(AnswerFits(Link.RecvBuf.data(), Link.SendBuf.data()), c.fits);
    Link.CheckAnswer(true);  // the recorder's own telegrams are all reads: it checks them itself
    EXPECT_EQ(Link.CommStatus, c.code == 7 ? kCommErrorAnswer : 0);
  }
}

TEST(Telegram, AnswerReaders) {
  LinkState Link;
  answer(Link, {2, 14, 1, 0x17, 0xC8, 0, 0, 0xFF, 0xFF, 0xFF, 0xFE, 0, 0, 0, 0});
  EXPECT_EQ(Link.AnswerPWE(), -2);
  EXPECT_EQ(Link.AnswerText(), std::string("\xFF\xFF\xFF\xFE"));
  answer(Link, {2, 16, 1, 0xF7, 0xC6, 0, 6, 'R', 'X', '7', '4', '5', '_', 0, 0, 0, 0});
  EXPECT_EQ(Link.AnswerText(), "RX745_");
  for (int lge : {10, 0}) {
    Link.RecvBuf[1] = static_cast<uint8_t>(lge);
    EXPECT_EQ(Link.AnswerText(), "");
  }
}

TEST(CommErrors, MessagesByStatus) {
  ResetGlobals();
  TestLink t;
  DriveLink& S = t.link;
  for (int n : {253, 254, 255, 256, 257, 263, 266, 267, 268, 460, 461}) Lang.Texts[n] = "T" + std::to_string(n);
  S.Link.BuildSendTelegram(kCmdReadPara, 1, 1992, 0, 0);
  const struct { int32_t status; uint8_t error; std::string text; } cases[] = {
      {1, 0, "T268\rT253\r\rT254"}, {2, 0, "T268\rT255"},  {4, 0, "T268\rT256"},
      {5, 0, "T268\rT461"},         {12, 0, "T268\rT257\rT267  1992"},
      {8, 17, "T268\rT263\rT267  1992"}, {8, 6, "T268\rT266\rT267  1992"}, {0, 0, ""},
  };
  for (const auto& c : cases) {
    S.Link.CommStatus = c.status;
    S.Link.RecvBuf[10] = c.error;
    EXPECT_EQ(S.CommErrorMessage(), c.text) << c.status;
  }
  // A port that is not open names itself and the reason, when the serial component knows one.
  S.Link.CommStatus = kCommPortClosed;
  const std::string m = S.CommErrorMessage();
  EXPECT_EQ(m.rfind("T268\rT460", 0), 0u) << m;
  EXPECT_EQ(m.substr(m.size() - 6), "\r\rT254") << m;
  ResetGlobals();
}

TEST(CommErrors, RetryDialogOutcomes) {
  ResetGlobals();
  TestLink t;
  DriveLink& S = t.link;
  int asked = 0;
  int choice = 0;
  S.view.askRetry = [&](const std::string&) { ++asked; return choice; };
  const struct { int choice; int32_t status; bool busy; } cases[] = {
      {4, 255, false}, {5, 1, false}, {2, 253, true}, {0, 253, true}};
  for (const auto& c : cases) {
    S.Link.CommStatus = 1;
    S.Link.BusyFlag = true;
    choice = c.choice;
    S.ShowCommErrorRetry();
    EXPECT_EQ(S.Link.CommStatus, c.status) << c.choice;
    EXPECT_EQ(S.Link.BusyFlag, c.busy) << c.choice;
  }
  S.Link.CommStatus = 0;
  S.ShowCommErrorRetry();
  EXPECT_EQ(asked, 4);  // status 0: no question
  S.view = {};
}

// A test program run whole must not call into a finished test's window through the link: a
// link shares nothing with another, so one made while another holds a window's hooks, an owed
// answer, a cancelled operation and a passed deadline starts without any of them.
TEST(CommErrors, ALinkSharesNoWindowAndNoStateWithAnother) {
  TestLink first;
  DriveLink& A = first.link;
  A.view.pump = [] {};
  A.view.askRetry = [](const std::string&) { return 4; };
  A.view.setUiEnabled = [](bool) {};
  A.state.owed.live = true;
  A.Link.CommStatus = kCommTimeout;
  A.Link.BusyFlag = true;
  A.operation.noteLineUse();
  A.operation.beginTry();
  A.operation.cancel();  // after the try began: it cuts that try
  A.operation.arm(A.NowMs(), 0);  // passed at once
  ASSERT_TRUE(A.operation.timedOut(A.NowMs()));

  TestLink second;
  DriveLink& B = second.link;
  EXPECT_FALSE(B.view.pump);
  EXPECT_FALSE(B.view.askRetry);
  EXPECT_FALSE(B.view.setUiEnabled);
  EXPECT_FALSE(B.state.owed.live);
  EXPECT_EQ(B.Link.CommStatus, 0);
  EXPECT_FALSE(B.Link.BusyFlag);
  EXPECT_FALSE(B.operation.lineUsedByNested());
  EXPECT_FALSE(B.operation.cancelled());
  B.operation.cancel();
  EXPECT_FALSE(B.operation.cutsTry());  // no try began on this link
  EXPECT_FALSE(B.operation.timedOut(B.NowMs()));  // no deadline was armed on this link
  // And the first keeps its own.
  EXPECT_TRUE(A.view.pump);
  EXPECT_TRUE(A.state.owed.live);
  EXPECT_TRUE(A.operation.cancelled());
  EXPECT_TRUE(A.operation.lineUsedByNested());
  EXPECT_TRUE(A.operation.cutsTry());
}

TEST(SerialSettingsLine, RoundTripAndRefusals) {
  TSerialSettings s;
  s.Valid = true;
  s.COMPort = 3;
  s.Baudrate = 115200;
  s.ParityBit = even;
  s.XOnChar = 11;
  s.RecTimeOut = 1234567;
  const std::string line = SettingsToString(s);
  ASSERT_EQ(line.size(), 95u);
  EXPECT_EQ(line.substr(0, 13), "QMS1003115200");
  TSerialSettings base;
  const TSerialSettings back = StringToSettings(line + "trailing text", base);
  EXPECT_TRUE(back.Valid);
  EXPECT_EQ(SettingsToString(back), line);
  EXPECT_EQ(SettingsToString(TSerialSettings{}), "");

  std::string digit = line;
  digit[20] = digit[20] == '9' ? '8' : '9';
  EXPECT_FALSE(StringToSettings(digit, base).Valid);
  std::string lower = line;
  lower[0] = 'q';
  EXPECT_FALSE(StringToSettings(lower, base).Valid);
  EXPECT_FALSE(StringToSettings("", base).Valid);
  EXPECT_FALSE(StringToSettings("QMS1", base).Valid);

  // Baud 49 with a matching check: refused at that field, the port before it already taken.
  TSerialSettings slow = s;
  slow.Baudrate = 49;
  const TSerialSettings r = StringToSettings(SettingsToString(slow), base);
  EXPECT_FALSE(r.Valid);
  EXPECT_EQ(r.COMPort, 3);
  EXPECT_EQ(r.Baudrate, base.Baudrate);
}

TEST(SerialSettingsLine, NegativeFieldsComeBack) {
  TSerialSettings s;
  s.Valid = true;
  s.COMPort = 3;
  const TSerialSettings base;
  // A negative limit is written with its sign ahead of the zeros and reads back as written.
  TSerialSettings neg = s;
  neg.XOffLimit = -5;
  neg.COMPort = -1;
  const std::string negLine = SettingsToString(neg);
  EXPECT_EQ(negLine.substr(4, 3), "-01");
  EXPECT_EQ(negLine.substr(43, 8), "-0000005");
  const TSerialSettings back = StringToSettings(negLine, base);
  EXPECT_TRUE(back.Valid);
  EXPECT_EQ(back.XOffLimit, -5);
  EXPECT_EQ(back.COMPort, -1);
  EXPECT_EQ(SettingsToString(back), negLine);
}

}  // namespace
}  // namespace vesk
