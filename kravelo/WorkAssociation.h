#pragma once
// The association of container files (".kre") with the program, in the key
// store and on the desktop, written and removed by chkAssociateClick.
