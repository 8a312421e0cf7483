// The creation run behind the Create button of page 3.
#include "app/frmReelkin.h"

void frmReelkin::cmdCreate_Click() {}

bool frmReelkin::StopRunBeforeClose() {
    state_.cancelRequested = true;
    return true;
}
