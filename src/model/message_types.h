// Message kinds, button sets and modal results of the program's message dialog.
#pragma once

namespace vesk {

enum TMsgDlgType { mtWarning = 0, mtError = 1, mtInformation = 2, mtConfirmation = 3 };

enum TMsgDlgBtn : unsigned {
  mbYes = 1u << 0,
  mbNo = 1u << 1,
  mbOK = 1u << 2,
  mbCancel = 1u << 3,
  mbRetry = 1u << 5,
  mbIgnore = 1u << 6,
  // Not a button: Esc answers Cancel, as the close box does, instead of pressing No. For
  // questions where No gives something up.
  mbEscCancels = 1u << 8,
};
constexpr unsigned mbOKOnly = mbOK;
constexpr unsigned mbYesNo = mbYes | mbNo;
constexpr unsigned mbCancelRetryIgnore = mbCancel | mbRetry | mbIgnore;

constexpr int mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7;

}  // namespace vesk
