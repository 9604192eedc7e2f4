// The reference files read at start: motor database, help pictures, measurement signals.
#pragma once

#include <string>

namespace vesk {

// Each returns the number of entries read; 0 when the file is missing or has none.
int LoadMotorData(const std::string& folder);
int LoadHintPictures(const std::string& folder);
// Greater than 0 only when the file has a section for both models.
int LoadMeasurementSignals(const std::string& folder);

}  // namespace vesk
