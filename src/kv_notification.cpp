#include "kv_notification.h"

void user_alert_start() {}
void user_alert_stop() {}
