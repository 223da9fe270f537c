// The attention request while a turn waits for the user.
#pragma once

void user_alert_start();
void user_alert_stop();
