#pragma once

#include "config/appconfig.h"

namespace kestrelux {

// What an editor hands back when it may show a stored value otherwise than it stands (an address it
// cannot split, a rate the format does not play, a word it does not know): every value that the user
// left as shown keeps its stored form, every value the user changed takes the edited one. stored: as
// read; shown: the editor's result before the user did anything; edited: its result now. Servers are
// matched by id; a server without a shown form (added, or never shown) is taken as edited.
AppConfig keepUnchangedValues(const AppConfig& stored, const AppConfig& shown, const AppConfig& edited);
// The same for one server; its id is the edited one's.
ServerProfile keepUnchangedValues(const ServerProfile& stored, const ServerProfile& shown,
                                  const ServerProfile& edited);

}  // namespace kestrelux
