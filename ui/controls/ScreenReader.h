// What assistive technology reads from the Qt Quick items, where Qt Quick 6.4 falls short of what
// the views show: a disabled item says that it is disabled (6.4 reports every item enabled and
// sensitive, however dimmed), announces when it becomes enabled or disabled, and a password
// field keeps its name (6.4 withholds the accessible name of every password field; a `Field`
// gives its caption as `label`, which is read instead).
#pragma once

namespace ScreenReader {

// Installs the accessibility factory for the Qt Quick items of this process; once is enough,
// further calls do nothing. Must run before the first window is shown to assistive technology.
void install();

} // namespace ScreenReader
