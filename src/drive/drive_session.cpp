#include "drive/drive_session.h"

namespace vesk {

DriveSession::DriveSession(Clock& clock, DriveView& view) : DriveLink(clock, view), recording(*this) {}

DriveSession::DriveSession(ByteTransport& line, Clock& clock, DriveView& view)
    : DriveLink(line, clock, view), recording(*this) {}

ExchangeResult DriveSession::exchange(uint8_t command, uint16_t number, uint8_t index, int64_t value) {
  Link.BuildSendTelegram(command, 1, number, index, value);
  return Transfer();
}

bool DriveSession::read(uint16_t number, int32_t* value, uint8_t index) {
  const ExchangeResult r = exchange(kCmdReadPara, number, index);
  if (r.answered) *value = r.value();
  return r.answered;
}

}  // namespace vesk
