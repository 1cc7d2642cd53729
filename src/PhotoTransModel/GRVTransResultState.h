#pragma once

// Outcome of one transferred item in the result log.
enum GRVTransResultState : int {
    GRVTransResultStateSuccess = 1,
    GRVTransResultStateFailed = 2,
    GRVTransResultStateError = 3,
    GRVTransResultStateIgnore = 4,
    GRVTransResultStateExist = 5,
    GRVTransResultStateNotExist = 6,
    GRVTransResultStateTransNotSupport = 7,
};
