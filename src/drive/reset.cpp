#include "drive/reset.h"

#include "base/paths.h"
#include "drive/drive_session.h"
#include "link/exchange.h"
#include "model/global.h"

namespace vesk {

void ResetGlobals() {
  ResetBase();
  ResetModel();
  ResetSession();
}

}  // namespace vesk
