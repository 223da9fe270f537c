// Lua helpers that the script API suites prepend to their scripts:
// check(name, ok) collects failures in the global FAILS, and
// check_cases(rows) calls each row {expected message, function,
// arguments...} protected and records every row that does not fail with
// exactly that message.
#pragma once

namespace kvtest
{

inline const char *const LUA_CHECKS =
    "FAILS = ''\n"
    "function check(name, ok)\n"
    "  if not ok then FAILS = FAILS .. name .. '; ' end\n"
    "end\n"
    "function check_cases(cases)\n"
    "  for i, c in ipairs(cases) do\n"
    "    local ok, msg = pcall(c[2], unpack(c, 3))\n"
    "    if ok or msg ~= c[1] then\n"
    "      FAILS = FAILS .. 'case ' .. i .. ' (' .. c[1] .. '): ' .. tostring(msg) .. '; '\n"
    "    end\n"
    "  end\n"
    "end\n";

} // namespace kvtest
