#pragma once
// The battles kept beside the player record, in a table of their own in the same file: when each
// ended, its mode, its result and its replay. The ten best of each mode are kept. Every call opens
// the file, works in one transaction with bound values (a replay is bytes, never SQL text) and
// closes it again, waiting a moment for a record another copy holds; failures are logged once and
// answered as nothing stored (with the reason in words) or nothing found. A table of other columns
// is set aside inside the file (`battles_damaged_…`) for a fresh one when a battle is stored.
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char* kBattlesTable = "battles";
inline constexpr int kBattlesKept = 10;
// No replay of a battle is larger; a larger one is never read.
inline constexpr int64_t kLargestReplay = 32 << 20;

struct sqlite3;

struct StoredBattle {
    int64_t id = 0;
    int64_t when = 0;  // seconds since 1970 (UTC)
    int32_t mode = 0;
    int32_t result = 0;
};

// What became of a battle handed to the table.
struct BattleStoreWrite {
    bool stored = false;
    std::string why;  // a few words for the player when not stored
};

class BattleStore {
public:
    // Stores one battle and drops those of its mode beyond the ten best; nothing is changed when
    // either fails.
    static BattleStoreWrite add(int64_t when, int32_t mode, int32_t result, const std::string& replay);
    // The best battles of a mode, best first (an equal result: the earlier first, then the one stored
    // first). Rows of other types than the game writes are left out unread.
    static std::vector<StoredBattle> best(int32_t mode);
    // The replay of a stored battle; empty when there is none (or it is larger than any replay).
    static std::string replayOf(int64_t id);
    // Inside the caller's transaction on `db` (a record file): the battles of the record attached as
    // `schema` that `db` lacks are added, then each mode keeps its ten best. False, with a log line,
    // when it could not (the caller rolls back).
    static bool mergeFrom(sqlite3* db, const std::string& schema);
};
