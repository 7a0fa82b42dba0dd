// Stand-ins until the dialog exists: no picture to prepare, no dialog to show.
#include "InputIntf/config_dialog.h"

void CreateDialogPicture() {}

void RunConfigDialog(void*) {}
