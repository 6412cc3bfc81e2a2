// The three index tables; static, so every slot starts all zero.
#include "index/line_table.h"

LineTable ndx_lines;
LineTable old_lines;
LineTable new_lines;
