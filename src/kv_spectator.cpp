#include "kv_spectator.h"

Spectator::Spectator() {}
Spectator::~Spectator() {}
