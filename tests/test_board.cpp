// The deal, its generator and solvability, the board geometry and the solved check.
#include "GameFixture.h"

#include <algorithm>
#include <map>
#include <queue>
#include <random>
#include <set>
#include <unordered_set>

// Known steps of the generator (state * 134775813 + 1, modulo 2^32; a draw is the upper
// 32 bits of state x range), so that a deal stays the deal players know.
TEST_F(GameTest, GeneratorRunsFromZeroAndScalesToTheRange) {
    RandomState = 0;
    EXPECT_EQ(w->DrawRandom(9), 0); // the first draw from 0 gives state 1 and result 0
    EXPECT_EQ(RandomState, 1u);
    EXPECT_EQ(w->DrawRandom(1), 0);
    EXPECT_EQ(RandomState, 134775814u);
    RandomState = 0xFFFFFFFFu; // wraps round to 2^32 - 134775812
    EXPECT_EQ(w->DrawRandom(1000), 968);
    EXPECT_EQ(RandomState, 4160191484u);
    const std::map<std::uint32_t, std::uint32_t> nextState{
        {7u, 943430692u}, {86399999u, 3106359292u}, {0x80000000u, 0x80000001u}};
    for (const auto& [seed, next] : nextState) {
        RandomState = seed;
        EXPECT_EQ(w->DrawRandom(1), 0);
        EXPECT_EQ(RandomState, next) << "from " << seed;
    }
}

TEST_F(GameTest, SeedIsMillisecondsSinceMidnightUtc) {
    SYSTEMTIME before, after;
    GetSystemTime(before);
    w->SeedRandom();
    GetSystemTime(after);
    auto ms = [](const SYSTEMTIME& t) {
        return ((t.wHour * 60u + t.wMinute) * 60u + t.wSecond) * 1000u + t.wMilliseconds;
    };
    EXPECT_LE(RandomState, 86399999u);
    if (ms(after) >= ms(before)) { // not across midnight
        EXPECT_GE(RandomState, ms(before));
        EXPECT_LE(RandomState, ms(after));
    }
}

// The deal from state 0 is the same on every start; its unsolvable 3 x 3 form is mended
// by exchanging the two highest tiles.
TEST_F(GameTest, DealsFromStateZero) {
    StartUp();
    EXPECT_EQ(Board(), FirstBoard(3));
    const std::vector<int> unmended = Exchanged(FirstBoard(3), 7, 8);
    EXPECT_FALSE(IsSolvable(unmended.data(), 3));
    EXPECT_TRUE(IsSolvable(Board().data(), 3));

    RandomState = 0;
    w->MakeArray(3);
    EXPECT_EQ(Board(), FirstBoard(3));
    EXPECT_EQ(RandomState, 2546634309u) << "a 3 x 3 deal from state 0 makes 45 draws";

    RandomState = 0;
    w->MakeArray(4);
    EXPECT_EQ(Board(), FirstBoard(4));
}

// Every deal of every size can be solved, and the mend keeps the draws' empty cell.
TEST_F(GameTest, EveryDealIsSolvable) {
    StartUp();
    for (int n = 3; n <= 8; n++) {
        w->MakeArray(n);
        for (std::uint32_t seed = 1; seed < 4000000000u; seed += 40000000u) {
            RandomState = seed;
            w->ScrambleBtnClick(w->BitBtn1);
            const std::vector<int> b = Board();
            ASSERT_TRUE(IsSolvable(b.data(), n)) << "size " << n << " seed " << seed;
            ASSERT_EQ(std::count(b.begin(), b.end(), 0), 1);
        }
    }
}

// The parity rule agrees with the moves themselves: on 3 x 3 every arrangement reachable
// from home is solvable and every other one is not; on 4 x 4 random walks from home stay
// solvable while one exchange of two tiles does not.
TEST(Solvability, ParityRuleMatchesTheReachableArrangements) {
    std::vector<int> home{1, 2, 3, 4, 5, 6, 7, 8, 0};
    auto key = [](const std::vector<int>& c) {
        int k = 0;
        for (int v : c)
            k = k * 9 + v;
        return k;
    };
    std::unordered_set<int> seen{key(home)};
    std::queue<std::vector<int>> todo;
    todo.push(home);
    while (!todo.empty()) {
        std::vector<int> c = todo.front();
        todo.pop();
        const int e = static_cast<int>(std::find(c.begin(), c.end(), 0) - c.begin());
        const int r = e / 3, col = e % 3;
        const int dr[] = {-1, 1, 0, 0}, dc[] = {0, 0, -1, 1};
        for (int d = 0; d < 4; d++) {
            const int nr = r + dr[d], nc = col + dc[d];
            if (nr < 0 || nr > 2 || nc < 0 || nc > 2) continue;
            std::vector<int> next = c;
            std::swap(next[static_cast<size_t>(e)], next[static_cast<size_t>(nr * 3 + nc)]);
            if (seen.insert(key(next)).second) todo.push(next);
        }
    }
    EXPECT_EQ(seen.size(), 181440u); // half of 9!
    std::vector<int> perm{0, 1, 2, 3, 4, 5, 6, 7, 8};
    do {
        EXPECT_EQ(IsSolvable(perm.data(), 3), seen.count(key(perm)) == 1);
    } while (std::next_permutation(perm.begin(), perm.end()));

    std::mt19937 rng(7);
    for (int walk = 0; walk < 200; walk++) {
        std::vector<int> c{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0};
        int e = 15;
        for (int step = 0; step < 300; step++) {
            const int r = e / 4, col = e % 4;
            int t = e;
            switch (rng() % 4) {
            case 0:
                t = r > 0 ? e - 4 : e;
                break;
            case 1:
                t = r < 3 ? e + 4 : e;
                break;
            case 2:
                t = col > 0 ? e - 1 : e;
                break;
            default:
                t = col < 3 ? e + 1 : e;
                break;
            }
            std::swap(c[static_cast<size_t>(e)], c[static_cast<size_t>(t)]);
            e = t;
        }
        ASSERT_TRUE(IsSolvable(c.data(), 4));
        const size_t a = e == 0 ? 1 : 0, b = e == 2 ? 3 : 2;
        std::swap(c[a], c[b]);
        ASSERT_FALSE(IsSolvable(c.data(), 4));
    }
}

TEST_F(GameTest, SetUpGeometryForEverySize) {
    StartUp();
    struct Row {
        int n, s, side, inPlay;
    };
    for (Row r : {Row{3, 80, 240, 8}, Row{4, 60, 240, 15}, Row{5, 48, 240, 24}, Row{6, 40, 240, 35},
                  Row{7, 34, 238, 48}, Row{8, 30, 240, 63}}) {
        SCOPED_TRACE(r.n);
        w->MakeArray(r.n);
        EXPECT_EQ(SlideWindowProbe::TileCount(w), r.inPlay);
        const auto& home = SlideWindowProbe::HomeCells(w);
        EXPECT_EQ(home[static_cast<size_t>(r.n * r.n - 1)].X, r.side - r.s);
        EXPECT_EQ(home[static_cast<size_t>(r.n * r.n - 1)].Y, r.side - r.s);
        std::set<std::pair<int, int>> cells;
        for (int k = 1; k <= 63; k++) {
            TPanel* t = Tile(k);
            EXPECT_EQ(t->Width, r.s);
            EXPECT_EQ(t->Height, r.s);
            if (k <= r.inPlay) {
                EXPECT_TRUE(t->Left >= 0 && t->Left < r.side && t->Top >= 0 && t->Top < r.side);
                cells.insert({t->Left, t->Top});
            } else {
                EXPECT_EQ(t->Left, -150);
                EXPECT_EQ(t->Top, -150);
            }
        }
        EXPECT_EQ(static_cast<int>(cells.size()), r.inPlay) << "no two tiles share a cell";
        EXPECT_TRUE(w->BtnPanel->Visible);
    }
    // From 8 down to 3 the parked tiles are resized too.
    w->MakeArray(3);
    EXPECT_EQ(Tile(63)->Width, 80);
    EXPECT_EQ(Tile(9)->Left, -150);
}

TEST_F(GameTest, EveryDealSetsTheCounterToZeroAndRecordsTheSize) {
    StartUp();
    w->AddMove();
    w->AddMove();
    EXPECT_EQ(w->Panel3->Caption, "2");
    QTest::mouseClick(w->BitBtn1->Widget(), Qt::LeftButton);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(w->Panel3->Caption, "0");
    w->AddMove();
    w->MakeArray(5);
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(ReadSettingInt("Options", "Slide Size", 0), 5);
}

TEST_F(GameTest, SolvedCheckFreezesTheBoard) {
    StartUp();
    Arrange(Solved(3));
    EXPECT_FALSE(Busy());
    w->CheckForWin();
    EXPECT_TRUE(Busy());

    // A tile off its home cell is not solved; the check never clears Busy itself.
    SlideWindowProbe::Busy(w) = false;
    Arrange({1, 2, 3, 4, 5, 6, 7, 0, 8});
    w->CheckForWin();
    EXPECT_FALSE(Busy());
}

TEST_F(GameTest, TileSetIsMadeFromTheTemplateAndFreedOnce) {
    w->CreateTileSet();
    EXPECT_EQ(SlideWindowProbe::LastTile(w), Tile(63));
    for (int k = 2; k <= 63; k++) {
        TPanel* t = Tile(k);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->GetParent(), w->BtnPanel);
        EXPECT_EQ(t->Owner(), w);
        EXPECT_EQ(t->Caption, IntToStr(k));
        EXPECT_EQ(t->Tag, k - 1);
        EXPECT_EQ(t->Left, 0);
        EXPECT_EQ(t->Top, 0);
        EXPECT_EQ(t->Width, 30);
        EXPECT_TRUE(t->Font == w->Btn1->Font);
        EXPECT_EQ(t->Color, w->Btn1->Color);
    }
    const int before = w->ComponentCount();
    w->FreeTileSet();
    EXPECT_EQ(w->ComponentCount(), before - 62);
    EXPECT_EQ(Tile(2), nullptr);
    EXPECT_EQ(SlideWindowProbe::LastTile(w), nullptr);
    EXPECT_NE(Tile(1), nullptr);
    w->FreeTileSet(); // nothing left to free, nothing freed twice
    EXPECT_EQ(w->ComponentCount(), before - 62);
}
