#include "drive/drive_session.h"

namespace vesk {

DriveSession::DriveSession(Clock& clock, DriveView& view) : DriveLink(clock, view), recording(*this) {}

DriveSession::DriveSession(ByteTransport& line, Clock& clock, DriveView& view)
    : DriveLink(line, clock, view), recording(*this) {}

bool DriveSession::exchange(uint8_t command, uint16_t number, uint8_t index, int64_t value) {
  Link.BuildSendTelegram(command, 1, number, index, value);
  Transfer();
  return !Link.BusyFlag;
}

bool DriveSession::read(uint16_t number, int32_t* value, uint8_t index) {
  if (!exchange(kCmdReadPara, number, index)) return false;
  *value = Link.AnswerPWE();
  return true;
}

}  // namespace vesk
