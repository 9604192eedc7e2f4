#include "drive/reset.h"

#include "link/exchange.h"
#include "model/global.h"

namespace vesk {

void ResetGlobals() {
  ResetModel();
  ResetLink();
}

}  // namespace vesk
