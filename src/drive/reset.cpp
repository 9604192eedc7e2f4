#include "drive/reset.h"

#include "base/paths.h"
#include "link/exchange.h"
#include "model/global.h"

namespace vesk {

void ResetGlobals() {
  ResetBase();
  ResetModel();
  ResetLink();
}

}  // namespace vesk
