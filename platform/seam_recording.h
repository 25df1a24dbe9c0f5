#pragma once
// Whether the named seams of later parts record their calls. Off in the
// program (which must keep no growing record of anything); the test
// programs switch it on to check the routing to the seams.
bool& seam_recording();
