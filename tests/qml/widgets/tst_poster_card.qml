import Telvora
import QtQuick
import QtTest

// PosterCard: when the rating badge and the progress bar show, and what they show.
Item {
    id: root
    width: 600
    height: 500

    PosterCard {
        id: card
        x: 20
        y: 20
        width: 186
        height: 340
        title: "A movie with a title long enough to need two lines or more in the card"
    }

    TestCase {
        name: "PosterCard"
        when: windowShown

        function badge() { return findChild(card, "ratingBadge") }
        function strip() { return findChild(card, "progressStrip") }
        function bar() { return findChild(card, "progressBar") }

        function init() {
            card.rating = undefined
            card.progress = 0
            card.imageUrl = ""
        }

        function test_ratingBadge_data() {
            return [
                { tag: "7 shows 7.0", rating: 7, shown: true, text: "7.0" },
                { tag: "8.46 shows 8.5", rating: 8.46, shown: true, text: "8.5" },
                { tag: "7.5 stays 7.5", rating: 7.5, shown: true, text: "7.5" },
                { tag: "9.96 rounds to 10.0", rating: 9.96, shown: true, text: "10.0" },
                { tag: "a small positive rating", rating: 0.04, shown: true, text: "0.0" },
                { tag: "0 shows none", rating: 0, shown: false },
                { tag: "negative shows none", rating: -3, shown: false },
                { tag: "no rating shows none", rating: undefined, shown: false },
                { tag: "NaN shows none", rating: NaN, shown: false },
                { tag: "text shows none", rating: "8.2", shown: false },
            ]
        }

        function test_ratingBadge(data) {
            card.rating = data.rating
            compare(badge().visible, data.shown)
            compare(card.showsRating, data.shown)
            if (data.shown)
                compare(badge().text, data.text)
        }

        function test_progressBar_data() {
            return [
                { tag: "0 shows none", progress: 0, shown: false },
                { tag: "negative shows none", progress: -0.4, shown: false },
                { tag: "a quarter", progress: 0.25, shown: true, fraction: 0.25 },
                { tag: "exactly full", progress: 1, shown: true, fraction: 1 },
                { tag: "above 1 is a full bar", progress: 1.7, shown: true, fraction: 1 },
            ]
        }

        function test_progressBar(data) {
            card.progress = data.progress
            compare(strip().visible, data.shown)
            if (!data.shown)
                return
            compare(strip().height >= 4, true)
            compare(bar().height, 4)
            const track = bar().parent
            compare(track.width, card.width)
            fuzzyCompare(bar().width, track.width * data.fraction, 0.01)
            // The bar runs along the bottom edge of the poster, above the title.
            const poster = findChild(card, "posterArea")
            fuzzyCompare(bar().mapToItem(poster, 0, bar().height).y, poster.height, 0.5)
        }

        function test_emptyImageUrlShowsThePlaceholderAtOnce() {
            card.placeholderIcon = "series"
            card.imageUrl = ""
            verify(findChild(card, "posterPlaceholder").visible)
            compare(findChild(card, "posterPlaceholder").name, "series")
            verify(!findChild(card, "posterShimmer").visible)
        }

        function test_brokenImageFallsBackToThePlaceholder() {
            card.imageUrl = "file:///no/such/poster.jpg"
            tryVerify(function () { return findChild(card, "posterPlaceholder").visible }, 3000)
            verify(!findChild(card, "posterShimmer").visible)
        }

        function test_titleIsCutAtTwoLines() {
            const title = findChild(card, "posterTitle")
            compare(title.maximumLineCount, 2)
            verify(title.truncated)
            compare(title.lineCount, 2)
            // The poster takes the height the title leaves.
            const poster = findChild(card, "posterArea")
            fuzzyCompare(poster.height + title.height, card.height, 0.5)
            card.title = "Short"
            compare(title.lineCount, 1)
            fuzzyCompare(poster.height + title.height, card.height, 0.5)
        }
    }
}
