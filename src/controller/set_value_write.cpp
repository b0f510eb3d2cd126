#include "controller/set_value_write.h"

#include "controller/frames.h"
#include "controller/serial_line.h"
#include "state/app_context.h"

int WriteControllerSetValue(float celsius) {
  // The value and its frame under one lock: a poll on another thread reads
  // the controller's set value into the same field.
  PortTransaction transaction;
  appContext.setValue = celsius;
  return ExchangeControllerCommand(CMD_WRITE_SET_VALUE, 0) == COMMAND_REPLIED ? 1 : 0;
}
