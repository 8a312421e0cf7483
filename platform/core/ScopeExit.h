// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace platform {

// Runs `action` when the scope it is declared in is left, however it is left:
//     OnScopeExit restore{[&] { ... }};
template <typename Action>
struct OnScopeExit {
    Action action;
    ~OnScopeExit() { action(); }
};
template <typename Action>
OnScopeExit(Action) -> OnScopeExit<Action>;

}  // namespace platform
