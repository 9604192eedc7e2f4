#include "model/reference_files.h"

namespace vesk {

// The readers arrive with the parameter-set features; until then the features that need
// them stay switched off, as with missing files.
int LoadMotorData(const std::string&) { return 0; }
int LoadHintPictures(const std::string&) { return 0; }
int LoadMeasurementSignals(const std::string&) { return 0; }

}  // namespace vesk
