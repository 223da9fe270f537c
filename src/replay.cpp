#include "replay.h"

std::vector<rplFolder *> replayFolders;
