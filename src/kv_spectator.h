// A room's user list.
#pragma once

class Spectator
{
  public:
    Spectator();
    ~Spectator();
};
