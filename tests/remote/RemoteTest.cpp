// Models in a store: what one machine commits, another reads.
//
// A machine is a cache of its own. Tests skip where PostgreSQL is not installed.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "RemoteFixture.h"

namespace {

class RemoteTest : public RemoteFixture {
  protected:
    // The contents of a state as a directory has them, but for the identity that each copy has.
    std::string Contents(const ORQSimDatabase& database) const {
        const Folder folder;
        database.CopyTo(folder / "copy.orq", [](double) {});
        return ContentsWithoutIdentity(folder / "copy.orq");
    }
    static std::string ContentsWithoutIdentity(const std::string& directory) {
        const ORQSimDatabase opened = ORQSimDatabase::Open(directory, Mode::ReadOnly);
        EXPECT_EQ(opened.Verify(), Texts());
        std::string contents = ContentsOf(directory);
        const std::string identity = AskCatalogue(directory, "SELECT quote(identity) FROM state");
        const std::size_t at = contents.find(identity.substr(0, identity.size() - 1));
        EXPECT_NE(at, std::string::npos);
        return contents.erase(at, identity.size() - 1);
    }
};

}  // namespace

TEST_F(RemoteTest, EveryStateIsTheOneThatADirectoryHas) {
    const std::string local = m_folder / "local.orq";
    ORQSimDatabase remote = ORQSimDatabase::Create(m_url);
    ORQSimDatabase directory = ORQSimDatabase::Create(local);
    Texts states;
    for (const auto& transaction : ModelHistory()) {
        transaction(directory);
        transaction(remote);
        states.push_back(Contents(directory));
        ASSERT_EQ(remote.Generation(), directory.Generation());
    }
    EXPECT_EQ(remote.Verify(), Texts());
    EXPECT_TRUE(Contents(remote) == states.back());
    remote.Close();
    // A newcomer finds each of them, whichever it asks for first.
    UseMachine("second");
    for (std::size_t i = states.size(); i-- > 0;) {
        const auto earlier = Open(Mode::ReadOnly, "@" + std::to_string(i + 2));
        ASSERT_TRUE(Contents(earlier) == states[i]) << "state " << i + 2;
    }
    EXPECT_EQ(Open(Mode::ReadOnly).Verify(), Texts());
    EXPECT_TRUE(Fails(Failure::Usage, {"states 1 to", "test-"},
                      [&] { Open(Mode::ReadOnly, "@" + std::to_string(states.size() + 2)); }));
    EXPECT_TRUE(Fails(Failure::Usage, {"only be read"}, [&] { Open(Mode::ReadWrite, "@2"); }));
}

TEST_F(RemoteTest, AReaderStaysAtItsStateUntilItIsRefreshed) {
    ORQSimDatabase writer = Create();
    WriteAll(writer, 1);
    UseMachine("second");
    ORQSimDatabase reader = Open(Mode::ReadOnly);
    for (const double value : {2.0, 3.0}) {
        WriteAll(writer, value);
        EXPECT_EQ(FirstComponent(reader), Filled(kSharedNodes, value - 1));
        EXPECT_TRUE(reader.Refresh());
        EXPECT_FALSE(reader.Refresh());
        EXPECT_EQ(FirstComponent(reader), Filled(kSharedNodes, value));
        EXPECT_EQ(reader.Generation(), writer.Generation());
    }
    // On the writer's own machine too.
    UseMachine("first");
    EXPECT_EQ(FirstComponent(Open(Mode::ReadOnly)), Filled(kSharedNodes, 3));
}

TEST_F(RemoteTest, ReadersBesideAWriterSeeWholeStates) {
    {
        const ORQSimDatabase database = Create();
        WriteAll(database, 0);
    }
    constexpr int kReaders = 8;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(Thoroughness());
    const auto latest = end + std::chrono::seconds(60);  // of a machine that has much to do
    std::vector<pid_t> readers;
    for (int number = 0; number < kReaders; ++number) {
        readers.push_back(fork());
        if (readers.back() != 0) {
            continue;
        }
        // Two on each machine, one pair on that of the writer. Status 0: saw many states, all whole.
        UseMachine(number < 2 ? "first" : "machine-" + std::to_string(number / 2));
        int nStates = 0;
        try {
            ORQSimDatabase database = Open(Mode::ReadOnly);
            double last = 0;
            while (std::chrono::steady_clock::now() < (nStates > 2 ? end : latest)) {
                const Doubles values = FirstComponent(database);
                if (values != Filled(kSharedNodes, values.front()) || values.front() < last) {
                    _exit(1);
                }
                nStates += values.front() > last ? 1 : 0;
                last = values.front();
                database.Refresh();
            }
        } catch (const ORQBasFailure& failure) {
            std::fprintf(stderr, "reader %d: %s\n", number, failure.Text().c_str());
            _exit(2);
        }
        _exit(nStates > 2 ? 0 : 3);
    }
    {
        const ORQSimDatabase database = Open(Mode::ReadWrite);
        const auto isReading = [](pid_t reader) {
            siginfo_t ended{};
            return waitid(P_PID, static_cast<id_t>(reader), &ended, WEXITED | WNOHANG | WNOWAIT) ==
                       0 &&
                   ended.si_pid == 0;
        };
        for (double value = 1; std::ranges::any_of(readers, isReading); ++value) {
            WriteAll(database, value);
        }
    }
    // Those of a machine share what was fetched, and so does the writer's.
    std::ptrdiff_t nSlots = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_folder / "")) {
        nSlots += entry.path().filename().string().starts_with("slot-") ? 1 : 0;
    }
    EXPECT_LE(nSlots, kReaders / 2 + 1);
    for (const pid_t reader : readers) {
        int status = -1;
        waitpid(reader, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}

TEST_F(RemoteTest, OneWritesAtATimeAndTheNextGoesOn) {
    ORQSimDatabase first = Create();
    WriteAll(first, 1);
    UseMachine("second");
    EXPECT_TRUE(Fails(Failure::Busy, {"test-", "process " + std::to_string(getpid())},
                      [&] { Open(Mode::ReadWrite); }));
    EXPECT_NE(Open(Mode::ReadOnly).Writer(), "");
    first.Close();
    ORQSimDatabase second = Open(Mode::ReadWrite);
    EXPECT_EQ(FirstComponent(second), Filled(kSharedNodes, 1));
    WriteAll(second, 2);
    second.Close();
    UseMachine("first");
    first = Open(Mode::ReadWrite);
    EXPECT_EQ(FirstComponent(first), Filled(kSharedNodes, 2));
    EXPECT_EQ(first.Verify(), Texts());
}

TEST_F(RemoteTest, ALeaseThatExpiredIsTakenAndItsFormerHolderIsTold) {
    Create();
    for (const bool commits : {false, true}) {
        UseMachine("first");
        setenv("ORQ_LEASE_SECONDS", "1", 1);
        ORQSimDatabase first = Open(Mode::ReadWrite);
        // Before, so that it is the commit that finds it.
        ORQSimTransaction transaction(first.ContextID());
        first.Focus().DataRecord().SetInt(0, 1);
        sleep(2);
        setenv("ORQ_LEASE_SECONDS", "60", 1);
        UseMachine("second");
        ORQSimDatabase second = Open(Mode::ReadWrite);
        if (commits) {
            WriteAll(second, 2);
        }
        EXPECT_TRUE(Fails(Failure::Busy,
                          {m_name, commits ? "has committed it at" : "was taken by process"},
                          [&] { transaction.Commit(); }));
        EXPECT_TRUE(Fails(Failure::Refused, {"open the model again"}, [&] { WriteAll(first, 1); }));
        WriteAll(second, 3);
        UseMachine("first");
        EXPECT_EQ(FirstComponent(Open(Mode::ReadOnly)), Filled(kSharedNodes, 3));
    }
    unsetenv("ORQ_LEASE_SECONDS");
}

TEST_F(RemoteTest, AStateThatIsNamedStaysThatStateWhenItIsRefreshed) {
    {
        const ORQSimDatabase database = Create();
        WriteAll(database, 1);
    }
    UseMachine("second");
    ORQSimDatabase named = Open(Mode::ReadOnly, "@3");
    {
        const ORQSimDatabase writer = Open(Mode::ReadWrite);
        WriteAll(writer, 2);
    }
    EXPECT_EQ(FirstComponent(Open(Mode::ReadOnly)), Filled(kSharedNodes, 2));
    EXPECT_FALSE(named.Refresh());
    EXPECT_EQ(FirstComponent(named), Filled(kSharedNodes, 1));
}

TEST_F(RemoteTest, WhatIsNoUrlIsRefusedWithoutRepeatingAPassword) {
    for (const std::string url :
         {"postgresql://u:secret@host/db?model=m", "postgresql://u:se/cret@host/db?model=m",
          "postgresql://u:se?cret@host/db?model=m",
          "postgresql://u@host/db?password=secret&model=m",
          "postgresql://u@host/db?model=m&password=secret",
          "postgresql://u@host/db?pass%77ord=secret&model=m",
          "postgresql://u:se?model=secret@host/db?model=m",
          "postgresql://u@host/db?model=m&writers=two", "postgresql://u@host/db",
          "postgresql://u@host/db?model=a/b", "postgresql://u@host/db?model=a@0",
          "postgresql://u@host/db?model=a@x"}) {
        try {
            ORQSimDatabase::Open(url, Mode::ReadOnly);
            FAIL() << url;
        } catch (const ORQBasFailure& failure) {
            EXPECT_EQ(failure.Kind(), Failure::Usage) << failure.Text();
            EXPECT_EQ(failure.Text().find("secret"), std::string::npos) << failure.Text();
        }
    }
    // Those of stores have no model, and may have a password that looks like one.
    for (const std::string url :
         {"postgresql://u:secret@host/db", "postgresql://u:model=secret@host/db",
          "postgresql://u:a?model=secret@host/db", "postgresql://u:a&model=secret@host/db"}) {
        EXPECT_TRUE(Fails(Failure::Usage, {"a password in it"}, [&] {
            ORQSimModelStore::Prepare(url);
        })) << url;
    }
    EXPECT_TRUE(Fails(Failure::Io, {"test-", "no such model"}, [&] { Open(Mode::ReadOnly); }));
    Create();
    EXPECT_TRUE(Fails(Failure::Usage, {"test-", "exists already"}, [&] { Create(); }));
}
