// The serial component's settings line as it is read back, then the settings applied to the
// component, read from it and written as a line again: a line the component wrote must read
// back to the same settings.
#include "fuzz_support.h"
#include "link/com_manager.h"
#include "link/serial.h"
#include "link/serial_settings.h"

#include <cstdlib>

using namespace vesk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TCOMManager registry([](int n) { return n == 3 ? std::string("/dev/null") : std::string(); });
  const std::string line(reinterpret_cast<const char*>(data), size);
  const TSerialSettings read = StringToSettings(line, TSerialSettings{});
  TSerial port(registry);
  port.SetSettings(read);
  const TSerialSettings applied = port.GetSettings();
  for (const TSerialSettings& s : {read, applied}) {
    const std::string text = SettingsToString(s);
    if (!s.Valid) continue;
    const TSerialSettings again = StringToSettings(text, TSerialSettings{});
    if (!again.Valid || SettingsToString(again) != text) std::abort();
  }
  port.StringToSettings(port.SettingsToString(applied));
  return 0;
}
