#include "drive/drive_session.h"

namespace vesk {

namespace {

DriveSession* programSession = nullptr;

DriveLink& programLink() { return DriveSession::Program().link(); }

// The program's session is named before the program runs and made at the link's first use: the
// link's serial component looks at the ports when it is made, which must wait for the program's
// settings.
[[maybe_unused]] const bool programNamed = (SetProgramDrive(&programLink), true);

}  // namespace

DriveSession::DriveSession() : before_(InstallDrive(&link_)) {}

DriveSession::~DriveSession() {
  InstallDrive(before_);
  // What still runs at the program's very end gets the link layer's own link, never this one.
  if (this == programSession) SetProgramDrive(nullptr);
}

DriveSession& DriveSession::Program() {
  static DriveSession session;
  programSession = &session;
  return session;
}

void ResetSession() { ResetLink(); }

}  // namespace vesk
