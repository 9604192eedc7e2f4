#include "model/settings_record.h"

namespace vesk {

TCfgRec CfgRec;

}  // namespace vesk
