#pragma once

#include <string>

class Database;

// Several reads that must see the data as it stood at one moment: the learned data while another
// terminal applies or takes back a group, the statistics while a pass commits. On a file, one
// read transaction (its first read fixes what the others see; a writer's commit waits until it
// ends, as for any reader); on a server, one REPEATABLE READ, READ ONLY transaction, whose reads
// must all come through the one connection: a connection made again on the way is a failure of
// the reads (ServerUnreachable), never a mix. End() ends it; gone without End(), it is rolled
// back. Never around waiting for the user.
class ReadSnapshot {
public:
    explicit ReadSnapshot(Database& db);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

    // Raises DatabaseError when the reads were not all of the one snapshot.
    void End();

private:
    void Run(const char* sql);
    std::string Session();

    Database& db_;
    std::string session_; // the server's connection that began it
    bool open_ = false;
};
