#pragma once

#include "config/appconfig.h"

namespace kestrelux {

// What the settings dialog hands back: every control writes what it holds, so a value shown otherwise
// than it was stored is stored as shown and the user can change it. Only what the form cannot show at
// all keeps its stored form until the user edits it: a server address the form cannot split (or splits
// and joins in another spelling) with its encryption, and the active server while the selection is as
// the dialog opened it. stored: as read; shown: the form's result before the user did anything;
// edited: its result now.
AppConfig keepUnchangedValues(const AppConfig& stored, const AppConfig& shown, const AppConfig& edited);
// The same for one server shown in the server form; the result is the edited one's but for its address.
ServerProfile keepUnchangedValues(const ServerProfile& stored, const ServerProfile& shown,
                                  const ServerProfile& edited);

}  // namespace kestrelux
