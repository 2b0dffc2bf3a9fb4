// The folders of simulation roots, for the simulator and the tests alike: the device's folders
// below a root, temporary folders removed whole, and folders made with the ones on the way.
#pragma once

#include <string>

// Makes path and the folders on the way; true when path is a folder then.
bool makeFolders(const std::string& path);

// Makes the folders of the device's fixed paths below root: the data directory, the input
// devices', the calibration's and the GPS feed's; false with error set when one cannot be made.
bool makeDeviceFolders(const std::string& root, std::string& error);

// A new, empty folder named prefix-XXXXXX in $TMPDIR (or /tmp); empty with error set on failure.
std::string makeTemporaryFolder(const std::string& prefix, std::string& error);

// Removes path with everything below it, following no links.
void removeFolderTree(const std::string& path);
