/*
 * Resets the base layer's shared state, then the model layer's.
 */
#include "drive/reset.h"

#include "base/paths.h"
#include "model/global.h"

namespace vesk {

void ResetGlobals() {
  ResetBase();
  ResetModel();
}

}  // namespace vesk
