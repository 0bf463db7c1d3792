#pragma once
// The battles kept beside the player record, in a table of their own in the same file: when each
// ended, its mode, its result, its replay and its pace line, and the day for a battle of the day.
// The ten best of each mode are kept, and of each day's battle. Beside them, in a table of their
// own, the medals the player has earned, each once. Every call opens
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
    int32_t day = 0;  // YYYYMMDD for a battle of the day, else 0
};

// What became of medals handed to the record: those earned here for the first time.
struct MedalsWrite {
    bool stored = false;
    std::vector<std::string> first;
    std::string why;  // a few words for the player when not stored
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
    static BattleStoreWrite add(int64_t when, int32_t mode, int32_t result, const std::string& replay,
                                const std::string& pace = {}, int32_t day = 0);
    // The best battles of a mode (of the battle of `day`, when given), best first (an equal result:
    // the earlier first, then the one stored first). Rows of other types than the game writes are
    // left out unread.
    static std::vector<StoredBattle> best(int32_t mode, int32_t day = 0);
    // The replay of a stored battle; empty when there is none (or it is larger than any replay).
    static std::string replayOf(int64_t id);
    // The pace line of a stored battle (PaceLine's bytes); empty when it has none.
    static std::string paceOf(int64_t id);
    // Medals earned by a battle that ended at `when`; `first` names those the record did not hold.
    static MedalsWrite earn(const std::vector<std::string>& names, int64_t when);
    // Every medal the record holds, in the order earned.
    static std::vector<std::string> medals();
    // Inside the caller's transaction on `db` (a record file): the battles and medals of the record
    // attached as `schema` that `db` lacks are added, then each mode and day keeps its ten best.
    // False, with a log line, when it could not (the caller rolls back).
    static bool mergeFrom(sqlite3* db, const std::string& schema);

private:
    static std::string blobOf(int64_t id, const char* sql);
};
