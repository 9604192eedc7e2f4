#include "drive/reset.h"

#include "link/exchange.h"
#include "model/global.h"
#include "param/transfer.h"

namespace vesk {

void ResetGlobals() {
  ResetModel();
  ResetLink();
  ResetOperations();
}

}  // namespace vesk
