/*
 * English message texts, matched to the catalogue's fields by position; the usage line's %s takes
 * the program's name.
 */
#include "frontend/catalogue.h"

namespace morvek {

const message_catalogue catalogue = {
    "usage: %s [-aAsSzZ] TRANS_FROM TRANS_TO\n",
    "Failed to open TRANS_FROM file.\n",
    "Failed to open TRANS_TO file.\n",
    "Now under Translation.\n",
    "Failed to close TRANS_FROM file.\n",
    "Failed to close TRANS_TO file.\n",
    "Transfer succeeded.\n",
};

}  // namespace morvek
