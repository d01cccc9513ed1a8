// The room screen of the whole app in a real window against the stand-in server, showing what
// bots, integrations and people post: a bot's card (its picture fetched from the server under
// an id that needs encoding, a link button that is not a web link left out), a poll voted on
// and closed by pointer, tasks and a link preview with its image, and a member line.
// Screenshots (TARN_SCREENSHOT_DIR, else the output folder): tarn-bubbles-<step>-<look>-<width>.png.
#include "app/chat/model/chat_events.h"
#include "app/chat/room/chat_room_screen.h"
#include "app/platform/state/view_model.h"
#include "app/shell/shell_navigation.h"
#include "tests/auth/ui/sign_in_window_test.h"

#include "app/chat/message/chat_bubbles_qml.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAccessible>
#include <QtGui/QDesktopServices>

namespace {

// Links the desktop was asked to open.
class OpenedLinks : public QObject {
  Q_OBJECT
 public:
  // Kept in the order of arrival, so comparing the whole list also shows that a refused link never
  // got here.
  QList<QUrl> links;
 public slots:
  // QDesktopServices calls this by its name, given as a string, so it has to remain a slot called
  // open that takes a QUrl.
  void open(const QUrl& url) { links.append(url); }
};

using tarn::test::visibleItem;
using tarn::test::waitUntil;

// Used for routes and event data. The control paths and the row names in this file spell the same
// id out, so a new value has to be changed there too.
const QString kRoom = QStringLiteral("room-ops");
// Base64 text in adjacent literals, which the language joins into one string. It is handed to the
// server as the content of the card's picture and of the album's photos.
const char* kTile =
    "iVBORw0KGgoAAAANSUhEUgAAAGAAAAAwCAIAAABhdOiYAAAu+ElEQVR4nA3X8Sv88B8H8O+"
    "f802SJEmSJEmSJEmSJPmec845Z2Zmzpw555xzzjlnZmZmZmZmZmZmZtZ1Xdd1XZIkffJ3fP2w/QGPer6fz9d//gs4FcBbJWBXAa/"
    "VgFUDvNQCZh3wXA8YDcBTI6A3AY/"
    "NgNYCPLQCahtw3w4oHcBdJyB3AbfdgNQD3PQCYh9w3Q8IA8DVIMAPAZfDADcCXIwC7BhwPg4wLuDMDdAe4NQLUD7gxA+"
    "QAeAYAAgQOIIAHAYOESATBA5QIB0C9jEgFQb2IkAyCuzGgEQc2EkA8SSwnQJiaWArA0RxYJMAIiSwQQFhGlhnAIwF1jggxAOrAoCKwIoEBGVgWQEQF"
    "VjSAFgHFg0AMoEFCwBtYN4BgCwwlwMCeWC2APiLwEwJ8JWB6XfA+wFMfQKeL2DyG3D/ABP/ANcv8L///"
    "Bd0KsC3StCuAl+rQasGfKkFzTrwuR40GsCnRlBvAh+bQa0FfGgF1Tbwvh1UOsC7TlDuAm+7QakHvOkFxT7wuh8UBsCrQZAfAi+"
    "HQW4EvBgF2THwfBxkXOCZG6Q94KkXpHzgiR8kA+"
    "AxABIgeASBOAweImAmCB6gYDoE7mNgKgzuRcBkFNyNgYk4uJMA40lwOwXG0uBWBozi4CYBRkhwgwLDNLjOgBgLrnFgiAdXBRAVwRUJDMrgsgIiKrik"
    "gbAOLhogZIILFgja4LwDAllwLgcG8uBsAfQXwZkS6CuD0++g9wOc+gQ9X+DkN+j+ASf+"
    "ga5f8A8Iciqgt0rIroJeqyGrBnqphcw66LkeMhqgp0ZIb4IemyGtBXpohdQ26L4dUjqgu05I7oJuuyGpB7rphcQ+"
    "6LofEgagq0GIH4IuhyFuBLoYhdgx6HwcYlzQmRuiPdCpF6J80IkfIgPQMQARIHQEQTgMHSJQJggdoFA6BO1jUCoM7UWgZBTajUGJOLSTgOJJaDsFxd"
    "LQVgaK4tAmAUVIaIOCwjS0zkAYC61xUIiHVgUIFaEVCQrK0LICISq0pEGwDi0aEGRCCxYE2tC8AwFZaC4HBfLQbAHyF6GZEuQrQ9PvkPcDmvqEPF/"
    "Q5Dfk/oEm/"
    "kGuX+gPCHYq4LdK2K6CX6thqwZ+qYXNOvi5HjYa4KdGWG+CH5thrQV+aIXVNvi+HVY64LtOWO6Cb7thqQe+6YXFPvi6HxYG4KtBmB+CL4dhbgS+"
    "GIXZMfh8HGZc8Jkbpj3wqRemfPCJHyYD8DEAEyB8BME4DB8icCYIH6BwOgTvY3AqDO9F4GQU3o3BiTi8k4DjSXg7BcfS8FYGjuLwJgFHSHiDgsM0vM"
    "7AGAuvcXCIh1cFGBXhFQkOyvCyAiMqvKTBsA4vGjBkwgsWDNrwvAMDWXguBwfy8GwB9hfhmRLsK8PT77D3A576hD1f8OQ37P6BJ/7Brl/"
    "4DwhxKpC3SsSuQl6rEasGealFzDrkuR4xGpCnRkRvQh6bEa0FeWhF1Dbkvh1ROpC7TkTuQm67EakHuelFxD7kuh8RBpCrQYQfQi6HEW4EuRhF2DHkf"
    "BxhXMiZG6E9yKkXoXzIiR8hA8gxgBAgcgQhOIwcIkgmiBygSDqE7GNIKozsRZBkFNmNIYk4spNA4klkO4XE0shWBoniyCaBREhkg0LCNLLOIBiLrHF"
    "IiEdWBQQVkRUJCcrIsoIgKrKkIbCOLBoIZCILFgLayLyDAFlkLocE8shsAfEXkZkS4isj0++I9wOZ+kQ8X8jkN+L+QSb+"
    "Ia5f5A8o6FQE3yqDdlXwtTpo1QRfaoNmXfC5Pmg0BJ8ag3pT8LE5qLUEH1qDalvwvj2odATvOoNyV/C2Oyj1BG96g2Jf8Lo/KAwErwaD/"
    "FDwcjjIjQQvRoPsWPB8PMi4gmfuIO0JnnqDlC944g+SgeAxECTA4BEUxOHgIRLMBIMHaDAdCu5jwVQ4uBcJJqPB3VgwEQ/"
    "uJILxZHA7FYylg1uZYBQPbhLBCBncoIJhOrjOBDE2uMYFQ3xwVQiiYnBFCgbl4LISRNTgkhaE9eCiEYTM4IIVBO3gvBMEssG5XDCQD84Wgv5icKYU9"
    "JWD0+9B70dw6jPo+QpOfgfdP8GJf0HXb/"
    "APCHUq0LdK1K5CX6tRqwZ9qUXNOvS5HjUa0KdGVG9CH5tRrQV9aEXVNvS+"
    "HVU60LtOVO5Cb7tRqQe96UXFPvS6HxUG0KtBlB9CL4dRbgS9GEXZMfR8HGVc6JkbpT3oqRelfOiJHyUD6DGAEiB6BKE4jB4iaCaIHqBoOoTuY2gqjO"
    "5F0GQU3Y2hiTi6k0DjSXQ7hcbS6FYGjeLoJoFGSHSDQsM0us6gGIuucWiIR1cFFBXRFQkNyuiygiIquqShsI4uGihkogsWCtrovIMCWXQuhwby6GwB"
    "9RfRmRLqK6PT76j3A536RD1f6OQ36v5BJ/6hrl/"
    "0DyjkVITeKkN2Vei1OmTVhF5qQ2Zd6Lk+ZDSEnhpDelPosTmktYQeWkNqW+i+PaR0hO46Q3JX6LY7JPWEbnpDYl/"
    "ouj8kDISuBkP8UOhyOMSNhC5GQ+xY6Hw8xLhCZ+4Q7QmdekOUL3TiD5GB0DEQIsDQERTC4dAhEsoEQwdoKB0K7WOhVDi0Fwklo6HdWCgRD+"
    "0kQvFkaDsViqVDW5lQFA9tEqEIGdqgQmE6tM6EMDa0xoVCfGhVCKFiaEUKBeXQshJC1NCSFoL10KIRgszQghUC7dC8EwKyoblcKJAPzRZC/"
    "mJophTylUPT7yHvR2jqM+T5Ck1+h9w/oYl/"
    "Iddv6A8Icyqwt0rMrsJeqzGrBnupxcw67LkeMxqwp0ZMb8IemzGtBXtoxdQ27L4dUzqwu05M7sJuuzGpB7vpxcQ+"
    "7LofEwawq0GMH8IuhzFuBLsYxdgx7HwcY1zYmRujPdipF6N82IkfIwPYMYARIHYEYTiMHSJYJogdoFg6hO1jWCqM7UWwZBTbjWGJOLaTwOJJbDuFxd"
    "LYVgaL4tgmgUVIbIPCwjS2zmAYi61xWIjHVgUMFbEVCQvK2LKCISq2pGGwji0aGGRiCxYG2ti8gwFZbC6HBfLYbAHzF7GZEuYrY9PvmPcDm/rEPF/"
    "Y5Dfm/sEm/mGuX+wPKOxUhN8qw3ZV+LU6bNWEX2rDZl34uT5sNISfGsN6U/ixOay1hB9aw2pb+L49rHSE7zrDclf4tjss9YRvesNiX/"
    "i6PywMhK8Gw/"
    "xQ+HI4zI2EL0bD7Fj4fDzMuMJn7jDtCZ96w5QvfOIPk4HwMRAmwPARFMbh8CESzgTDB2g4HQrvY+"
    "FUOLwXCSej4d1YOBEP7yTC8WR4OxWOpcNbmXAUD28S4QgZ3qDCYTq8zoQxNrzGhUN8eFUIo2J4RQoH5fCyEkbU8JIWhvXwohGGzPCCFQbt8LwTBrLh"
    "uVw4kA/PFsL+YnimFPaVw9PvYe9HeOoz7PkKT36H3T/hiX9h12/"
    "4DyjiVETeKiN2VeS1OmLVRF5qI2Zd5Lk+YjREnhojelPksTmitUQeWiNqW+S+PaJ0RO46I3JX5LY7IvVEbnojYl/"
    "kuj8iDESuBiP8UORyOMKNRC5GI+xY5Hw8wrgiZ+4I7YmceiOUL3Lij5CByDEQ+"
    "Zt7R1AEhyOHSCQTjBygkXQoso9FUuHIXiSSjEZ2Y5FEPLKTiMSTke1UJJaObGUiUTyySUQiZGSDioTpyDoTwdjIGhcJ8ZFVIYKKkRUpEpQjy0oEUSN"
    "LWgTWI4tGBDIjC1YEtCPzTgTIRuZykUA+MluI+IuRmVLEV45Mv0e8H5Gpz4jnKzL5HXH/RCb+RVy/"
    "kT+gqFMRfauM2lXR1+qoVRN9qY2addHn+qjREH1qjOpN0cfmqNYSfWiNqm3R+/"
    "ao0hG964zKXdHb7qjUE73pjYp90ev+qDAQvRqM8kPRy+EoNxK9GI2yY9Hz8Sjjip65o7QneuqNUr7oiT9KBqLHQJQAo0d/"
    "uw+"
    "OHiLRv3Y6QKPpUHQfi6bC0b1INBmN7saiiXh0JxGNJ6PbqWgsHd3KRKN4dJOIRsjoBhUN09F1Joqx0TUuGuKjq0IUFaMrUjQoR5eVKKJGl7QorEcXj"
    "ShkRhesKGhH550okI3O5aKBfHS2EPUXozOlqK8cnX6Pej+iU59Rz1d08jvq/olO/Iu6fqN/QDGnIvZWGbOrYq/VMasm9lIbM+tiz/"
    "UxoyH21BjTm2KPzTGtJfbQGlPbYvftMaUjdtcZk7tit90xqSd20xsT+2LX/TFhIHY1GOOHYpfDMW4kdjEaY8di5+MxxhU7c8doT+zUG6N8sRN/"
    "jAzEjoEYAcaOoBgOxw6RWCYYO/"
    "irqVBsH4v9hWkvEktGY7uxWCIe20nE4snYdioWS8e2MrEoHtskYhEytkHFwnRsnYlhbGyNi4X42KoQQ8XYihQLyrFlJYaosSUtBuuxRSMGmbEFKwba"
    "sXknBmRjc7lYIB+bLcT8xdhMKeYrx6bfY96P2NRnzPMVm/yOuX9iE/9irt/YH1DcqYi/Vcbtqvhrddyqib/Uxs26+HN93GiIPzXG9ab4Y3Nca4k/"
    "tMbVtvh9e1zpiN91xuWu+G13XOqJ3/TGxb74dX9cGIhfDcb5ofjlcJwbiV+Mxtmx+Pl4nHHFz9xx2hM/9cYpX/zEHycD8WMgToDxIyiOw/"
    "FDJJ4Jxg/QeDoU38fiqXB87y9V0fhuLJ6Ix3f+vmR8OxWPpeNbmXgUj28S8QgZ36DiYTq+zsQxNr7GxUN8fFWIo2J8RYoH5fiyEkfU+JIWh/"
    "X4ohGHzPiCFQft+LwTB7LxuVw8kI/PFuL+YnymFPeV49Pvce9HfOoz7vmKT37H3T/xiX9x12/"
    "8DyjhVCTeKhN2VeK1OmHVJF5qE2Zd4rk+YTQknhoTelPisTmhtSQeWhNqW+K+PaF0JO46E3JX4rY7IfUkbnoTYl/"
    "iuj8hDCSuBhP8UOJyOMGNJC5GE+xY4nw8wbgSZ+4E7UmcehOUL3HiT5CBxDGQIMDEEZTA4cQhksgEEwdoIh1K7GOJVDixF0kko4ndWCIRT+z8/"
    "ZKJ7VQilk5sZRJRPLFJJCJkYoNKhOnEOpPA2MQalwjxiVUhgYqJFSkRlBPLSgJRE0taAtYTi0YCMhMLVgK0E/"
    "NOAsgm5nKJQD4xW0j4i4mZUsJXTky/"
    "J7wfianPhOcrMfmdcP8kJv4lXL+JP6CkU5F8q0zaVcnX6qRVk3ypTZp1yef6pNGQfGpM6k3Jx+"
    "ak1pJ8aE2qbcn79qTSkbzrTMpdydvupNSTvOlNin3J6/"
    "6kMJC8GkzyQ8nL4SQ3krwYTbJjyfPxJONKnrmTtCd56k1SvuSJP0kGksdAkgCTR1ASh5OHSDITTB6gyXQouY8lU+HkXiSZjCZ3Y8k/"
    "m51EMp5MbqeSsXRyK5OM4slNIhkhkxtUMkwn15kkxibXuGSIT64KSVRMrkjJoJxcVpKImlzSkrCeXDSSkJlcsJKgnZx3kkA2OZdLBvLJ2ULSX0zOlJ"
    "K+cnL6Pen9SE59Jj1fycnvpPsnOfEv6fpN/"
    "gGlnIrUW2XKrkq9VqesmtRLbcqsSz3Xp4yG1FNjSm9KPTantJbUQ2tKbUvdt6eUjtRdZ0ruSt12p6Se1E1vSuxLXfenhIHU1WCKH0pdDqe4kdTFaIo"
    "dS52PpxhX6sydoj2pU2+K8qVO/"
    "CkykDoGUgSYOoJSOJw6RFKZYOoATaVDqX0slQqn9iKpZDS1G0sl4qmdRCqeTG2nUrF0aiuTiuKpTSIVIVMbVCpMp9aZFMam1rhUiE+"
    "tCilUTK1IqaCcWlZSiJpa0lKwnlo0UpCZWrBSoJ2ad1JANjWXSwXyqdlCyl9MzZRSvnJq+j3l/"
    "UhNfaY8X6nJ75T7JzXxL+X6Tf0BpZ2K9Ftl2q5Kv1anrZr0S23arEs/16eNhvRTY1pvSj82p7WW9ENrWm1L37enlY70XWda7krfdqelnvRNb1rsS1/"
    "3p4WB9NVgmh9KXw6nuZH0xWiaHUufj6cZV/rMnaY96VNvmvKlT/xpMpA+BtIEmD6C0jicPkTSmWD6AE2nQ+l9LJ0Kp/"
    "ci6WQ0vfsXqnh6J5GOJ9PbqXQsnd7KpKN4epNIR8j0BpUO0+"
    "l1Jo2x6TUuHeLTq0IaFdMrUjoop5eVNKKml7Q0rKcXjTRkphesNGin5500kE3P5dKBfHq2kPYX0zOltK+cnn5Pez/SU59pz1d68jvt/klP/Eu7ftN/"
    "QBmnIvNWmbGrMq/VGasm81KbMesyz/UZoyHz1JjRmzKPzRmtJfPQmlHbMvftGaUjc9eZkbsyt90ZqSdz05sR+zLX/"
    "RlhIHM1mOGHMpfDGW4kczGaYccy5+MZxpU5c2doT+bUm6F8mRN/"
    "hgxkjoEMAWaOoAwOZw6RTCaYOUAz6VBmH8ukwpm9yF+"
    "WMruxTCKe2Ulk4snMdioTS2e2MpkontkkMhEys0FlwnRmnclgbGaNy4T4zKqQQcXMipQJypllJYOomSUtA+uZRSMDmZkFKwPamXknA2Qzc7lMIJ+"
    "ZLWT8xcxMKeMrZ6bfM96PzNRnxvOVmfzOuH8yE/8yrt/MHxDuVOBvlbhdhb9W41YN/lKLm3X4cz1uNOBPjbjehD8241oL/"
    "tCKq234fTuudOB3nbjchd9241IPftOLi334dT8uDOBXgzg/hF8O49wIfjGKs2P4+TjOuPAzN0578FMvTvnwEz9OBvBjACdA/AjCcRg/"
    "RPBMED9A8XQI38fwVBjfi+B/j81uDE/E8Z0EHk/"
    "i2yk8lsa3MngUxzcJPELiGxQepvF1BsdYfI3DQzy+KuCoiK9IeFDGlxUcUfElDYd1fNHAIRNfsHDQxucdHMjiczk8kMdnC7i/iM+UcF8Zn37HvR/"
    "41Cfu+cInv3H3Dz7xD3f94n9AhFNBvFUSdhXxWk1YNcRLLWHWEc/"
    "1hNFAPDUSehPx2ExoLcRDK6G2EffthNJB3HUSchdx201IPcRNLyH2Edf9hDBAXA0S/"
    "BBxOUxwI8TFKMGOEefjBOMiztwE7SFOvQTlI078BBkgjgGCAIkjiMBh4hAhMkHiACXSIWIfI1JhYi9CJKPEboxIxImdBBFPEtspIpYmtjJEFCc2CSJ"
    "CEhsUEaaJdYbAWGKNI0I8sSoQqEisSERQJpYVAlGJJY2AdWLRICCTWLAI0CbmHQLIEnM5IpAnZguEv0jMlAhfmZh+J7wfxNQn4fkiJr8J9w8x8Y9w/"
    "RJ/QKRTQb5VknYV+VpNWjXkSy1p1pHP9aTRQD41knoT+dhMai3kQyuptpH37aTSQd51knIXedtNSj3kTS8p9pHX/"
    "aQwQF4NkvwQeTlMciPkxSjJjpHn4yTjIs/cJO0hT70k5SNP/"
    "CQZII8BkgDJI4jEYfIQITNB8gAl0yFyHyNTYXLvr6Wi5G6MTMTJnQQZT5LbKTKWJrcyZBQnNwkyQpIbFBmmyXWGxFhyjSNDPLkqkKhIrkhkUCaXFRJ"
    "RySWNhHVy0SAhk1ywSNAm5x0SyJJzOTKQJ2cLpL9IzpRIX5mcfie9H+TUJ+n5Iie/SfcPOfGPdP2Sf0CUU0G9VVJ2FfVaTVk11EstZdZRz/"
    "WU0UA9NVJ6E/XYTGkt1EMrpbZR9+2U0kHddVJyF3XbTUk91E0vJfZR1/"
    "2UMEBdDVL8EHU5THEj1MUoxY5R5+MU46LO3BTtoU69FOWjTvwUGaCOAYoAqSOIwmHqEKEyQeoApdIhah/"
    "7KydqL0Ilo9RujErEqZ0EFU9S2ykqlqa2MlQUpzYJKkJSGxQVpql1hsJYao2jQjy1KlCoSK1IVFCmlhUKUakljYJ1atGgIJNasCjQpuYdCshSczkqk"
    "KdmC5S/SM2UKF+Zmn6nvB/U1Cfl+aImvyn3DzXxj3L9Un9AtFNBv1XSdhX9Wk1bNfRLLW3W0c/"
    "1tNFAPzXSehP92ExrLfRDK6220ffttNJB33XSchd9201LPfRNLy320df9tDBAXw3S/BB9OUxzI/TFKM2O0efjNOOiz9w07aFPvTTlo0/"
    "8NBmgjwGaAOkjiMZh+hChM0H6AKXTIXofo//"
    "aey9CJ6P0boxOxOmdBB1P0tspOpamtzJ0FKc3CTpC0hsUHabpdYbGWHqNo0M8vSrQqEivSHRQppcVGlHpJY2GdXrRoCGTXrBo0KbnHRrI0nM5OpCnZ"
    "wu0v0jPlGhfmZ5+p70f9NQn7fmiJ79p9w898Y92/dJ/"
    "QIxTwbxVMnYV81rNWDXMSy1j1jHP9YzRwDw1MnoT89jMaC3MQyujtjH37YzSwdx1MnIXc9vNSD3MTS8j9jHX/"
    "YwwwFwNMvwQcznMcCPMxSjDjjHn4wzjYs7cDO1hTr0M5WNO/"
    "AwZYI4BhgCZI4jBYeYQYTJB5gBl0iFmH2NSYWYvwiSjzG6MScSZnQQTTzLbKSaWZrYyTBRnNgkmQjIbFBOmmXWGwVhmjWNCPLMqMKjIrEhMUGaWFQZ"
    "RmSWNgXVm0WAgk1mwGNBm5h0GyDJzOSaQZ2YLjL/IzJQYX5mZfme8H8zUJ+P5Yia/GfcPM/GPcf0yf0CsU8G+VbJ2FftazVo17Esta9axz/"
    "Ws0cA+NbJ6E/vYzGot7EMrq7ax9+2s0sHedbJyF3vbzUo97E0vK/ax1/2sMMBeDbL8EHs5zHIj7MUoy46x5+Ms42LP3CztYU+9LOVjT/"
    "wsGWCPAZYA2SOIxWH2EGEzQfYAZdMhdv9v9oXZvQibjLK7MTYRZ3cSbDzJbqfYWJrdyrBRnN0k2AjJblBsmGbXGRZj2TWODfHsqsCiIrsisUGZXVZY"
    "RGWXNBbW2UWDhUx2wWJBm513WCDLzuXYQJ6dLbD+IjtTYn1ldvqd9X6wU5+s54ud/GbdP+zEP9b1y/"
    "4BcU4F91bJ2VXcazVn1XAvtZxZxz3Xc0YD99TI6U3cYzOntXAPrZzaxt23c0oHd9fJyV3cbTcn9XA3vZzYx133c8IAdzXI8UPc5TDHjXAXoxw7xp2P"
    "c4yLO3NztIc79XKUjzvxc2SAOwY4AuSOIA6HuUOEywS5A/"
    "Rv7XH7GJcKc3sRLhnldmNcIs7tJLh4kttOcbE0t5Xhoji3SXARktuguDDNrTMcxnJrHBfiuVWBQ0VuReKCMrescIjKLWkcrHOLBgeZ3ILFgTY373BA"
    "lpvLcYE8N1vg/EVupsT5ytz0O+f94KY+Oc8XN/nNuX+4iX+c65f7A+KdCv6tkrer+Ndq3qrhX2p5s45/rueNBv6pkdeb+MdmXmvhH1p5tY2/"
    "b+eVDv6uk5e7+NtuXurhb3p5sY+/7ueFAf5qkOeH+MthnhvhL0Z5dow/H+cZF3/m5mkPf+rlKR9/4ufJAH8M8ATIH0E8DvOHCJ8J8gco/"
    "zeH9zE+Feb3Inwyyu/G+ESc30nw8SS/neJjaX4rw0dxfpPgIyS/QfFhml9neIzl1zg+xPOrAo+K/IrEB2V+WeERlV/"
    "SeFjnFw0eMvkFiwdtft7hgSw/l+MDeX62wPuL/EyJ95X56Xfe+8FPffKeL37ym3f/8BP/eNcv/"
    "wckOBXCW6VgVwmv1YJVI7zUCmad8FwvGA3CU6OgNwmPzYLWIjy0CmqbcN8uKB3CXacgdwm33YLUI9z0CmKfcN0vCAPC1aDADwmXwwI3IlyMCuyYcD4"
    "uMC7hzC3QHuHUK1A+"
    "4cQvkAHhGBAIUDiCBBwWDhEhExQOUCEdEvYxIRUW9iJCMirsxoREXNhJCPGksJ0SYmlhKyNEcWGTECKksEEJYVpYZwSMFdY4IcQLq4KAisKKJARlYV"
    "kREFVY0gRYFxYNATKFBUsAbWHeEYCsMJcTAnlhtiD4i8JMSfCVhel3wfshTH0Kni9h8ltw/wgT/wTXr/"
    "AHJDoV4lulaFeJr9WiVSO+1IpmnfhcLxoN4lOjqDeJj82i1iI+tIpqm3jfLiod4l2nKHeJt92i1CPe9Ipin3jdLwoD4tWgyA+Jl8MiNyJejIrsmHg+"
    "LjIu8cwt0h7x1CtSPvHEL5IB8RgQCVA8gkQcFg8RMRMUD/"
    "7uqJC4j4mpsLgXEZNRcTcmJuLiTkKMJ8XtlBhLi1sZMYqLm4QYIcUNSgzT4jojYqy4xokhXlwVRFQUVyQxKIvLioio4pImwrq4aIiQKS5YImiL844I"
    "ZMW5nBjIi7MF0V8UZ0qiryxOv4veD3HqU/"
    "R8iZPfovtHnPgnun7FPyDJqZDeKiW7Snqtlqwa6aVWMuuk53rJaJCeGiW9SXpslrQW6aFVUtuk+3ZJ6ZDuOiW5S7rtlqQe6aZXEvuk635JGJCuBiV+"
    "SLoclrgR6WJUYsek83GJcUlnbon2SKdeifJJJ36JDEjHgESA0hEk4bB0iPydT9IBKqVD0j4mpcLSXkRKRqXdmJSISzsJKZ6UtlNSLC1tZaQoLm0SUo"
    "SUNigpTEvrjISx0honhXhpVZBQUVqRpKAsLSsSokpLmgTr0qIhQaa0YEmgLc07EpCV5nJSIC/NFiR/UZopSb6yNP0ueT+kqU/"
    "J8yVNfkvuH2nin+T6lf6AZKdCfquU7Sr5tVq2auSXWtmsk5/rZaNBfmqU9Sb5sVnWWuSHVlltk+/bZaVDvuuU5S75tluWeuSbXlnsk6/"
    "7ZWFAvhqU+SH5cljmRuSLUZkdk8/HZcYln7ll2iOfemXKJ5/4ZTIgHwMyAcpHkIzD8iEi/"
    "92XB6icDsn7mJwKy3sRORmVd2NyIi7vJOR4Ut5OybG0vJWRo7i8ScgRUt6g5DAtrzMyxsprnBzi5VVBRkV5RZKDsrysyIgqL2kyrMuLhgyZ8oIlg7Y"
    "878hAVp7LyYG8PFuQ/UV5piT7yvL0u+z9kKc+Zc+XPPktu3/"
    "kiX+y61f+A1KcCuWtUrGrlNdqxapRXmoVs055rleMBuWpUdGblMdmRWtRHloVtU25b1eUDuWuU5G7lNtuRepRbnoVsU+"
    "57leEAeVqUOGHlMthhRtRLkYVdkw5H1cYl3LmVmiPcupVKJ9y4lfIgHIMKASoHEEKDiuHiJIJKgeokg4p+"
    "5iSCit7ESUZVXZjSiKu7CSUeFLZTimxtLKVUaK4skkoEVLZoJQwrawzCsYqa5wS4pVVQUFFZUVSgrKyrCiIqixpCqwri4YCmcqCpYC2Mu8oQFaZyym"
    "BvDJbUPxFZaak+MrK9Lvi/VCmPhXPlzL5rbh/lIl/"
    "iutX+"
    "QNSnQr1rVK1q9TXatWqUV9qVbNOfa5XjQb1qVHVm9THZlVrUR9aVbVNvW9XlQ71rlOVu9TbblXqUW96VbFPve5XhQH1alDlh9TLYZUbUS9GVXZMPR9"
    "XGZd65lZpj3rqVSmfeuJXyYB6DKgEqB5BKg6rh4iaCaoHqJoOqfuYmgqrexE1GVV3Y2oiru4k1HhS3U6psbS6lVGjuLpJqBFS3aDUMK2uMyrGqmucG"
    "uLVVUFFRXVFUoOyuqyoiKouaSqsq4uGCpnqgqWCtjrvqEBWncupgbw6W1D9RXWmpPrK6vS76v1Qpz5Vz5c6+a26f9SJf6rrV/"
    "0D0pwK7a1Ss6u012rNqtFeajWzTnuu14wG7alR05u0x2ZNa9EeWjW1Tbtv15QO7a5Tk7u0225N6tFuejWxT7vu14QB7WpQ44e0y2GNG9EuRjV2TDsf"
    "1xiXdubWaI926tUon3bi18iAdgxoBKgdQRoOa4eIlglqB6iWDmn7mJYKa3sRLRnVdmNaIq7tJLR4UttOabG0tpXRori2SWgRUtugtDCtrTMaxmprnB"
    "bitVVBQ0VtRdKCsrasaIiqLWkarGuLhgaZ2oKlgbY272hAVpvLaYG8NlvQ/"
    "EVtpqT5ytr0u+b90KY+Nc+XNvmtuX+0iX+a61f7A9KdCv2tUrer9Ndq3arRX2p1s05/rteNBv2pUdeb9MdmXWvRH1p1tU2/"
    "b9eVDv2uU5e79NtuXerRb3p1sU+/7teFAf1qUOeH9MthnRvRL0Z1dkw/"
    "H9cZl37m1mmPfurVKZ9+4tfJgH4M6ASoH0E6DuuHiJ4J6geong7p+"
    "5ieCut7ET0Z1XdjeiKu7yT0eFLfTumxtL6V0aO4vknoEVLfoPQwra8zOsbqa5we4vVVQUdFfUXSg7K+rOiIqi9pOqzri4YOmfqCpYO2Pu/"
    "oQFafy+mBvD5b0P1Ffaak+8r69Lvu/dCnPnXPlz75rbt/9Il/uutX/"
    "wMynArjrdKwq4zXasOqMV5qDbPOeK43jAbjqdHQm4zHZkNrMR5aDbXNuG83lA7jrtOQu4zbbkPqMW56DbHPuO43hAHjatDgh4zLYYMbMS5GDXbMOB8"
    "3GJdx5jZoj3HqNSifceI3yIBxDBgEaBxBBg4bh4iRCRoHqJEOGfuYkQobexEjGTV2Y0YibuwkjHjS2E4ZsbSxlTGiuLFJGBHS2KCMMG2sMwbGGmucE"
    "eKNVcFARWNFMoKysawYiGosaQasG4uGAZnGgmWAtjHvGEDWmMsZgbwxWzD8RWOmZPjKxvS74f0wpj4Nz5cx+W24f4yJf4br1/"
    "gDMp0K863StKvM12rTqjFfak2zznyuN40G86nR1JvMx2ZTazEfWk21zbxvN5UO867TlLvM225T6jFvek2xz7zuN4UB82rQ5IfMy2GTGzEvRk12zDwf"
    "NxmXeeY2aY956jUpn3niN8mAeQyYBGgeQSYOm4eImQmaB6iZDpn7mJkKm3sRMxk1d2NmIm7uJMx40txOmbG0uZUxo7i5SZgR0tygzDBtrjMmxpprnB"
    "nizVXBREVzRTKDsrmsmIhqLmkmrJuLhgmZ5oJlgrY575hA1pzLmYG8OVsw/UVzpmT6yub0u+n9MKc+Tc+XOfltun/"
    "MiX+m69f8A7KcCuut0rKrrNdqy6qxXmots856rreMBuup0dKbrMdmS2uxHlottc26b7eUDuuu05K7rNtuS+qxbnotsc+"
    "67reEAetq0OKHrMthixuxLkYtdsw6H7cYl3XmtmiPdeq1KJ914rfIgHUMWARoHUEWDluHiJUJWgeolQ5Z+"
    "5iVClt7ESsZtXZjViJu7SSseNLaTlmxtLWVsaK4tUlYEdLaoKwwba0zFsZaa5wV4q1VwUJFa0WygrK1rFiIai1pFqxbi4YFmdaCZYG2Ne9YQNaay1m"
    "BvDVbsPxFa6Zk+crW9Lvl/bCmPi3PlzX5bbl/rIl/"
    "luvX+gOynQr7rdK2q+zXatuqsV9qbbPOfq63jQb7qdHWm+zHZltrsR9abbXNvm+3lQ77rtOWu+zbblvqsW96bbHPvu63hQH7atDmh+"
    "zLYZsbsS9GbXbMPh+"
    "3GZd95rZpj33qtSmffeK3yYB9DNgEaB9BNg7bh4idCdoHqJ0O2fuYnQrbexE7GbV3Y3Yibu8k7HjS3k7ZsbS9lbGjuL1J2BHS3qDsMG2vMzbG2mucH"
    "eLtVcFGRXtFsoOyvazYiGovaTas24uGDZn2gmWDtj3v2EDWnsvZgbw9W7D9RXumZPvK9vS77f2wpz5tz5c9+W27f+yJf7br1/"
    "4DcpwK563Ssauc12rHqnFeah2zznmud4wG56nR0Zucx2ZHa3EeWh21zblvd5QO567Tkbuc225H6nFueh2xz7nud4QB52rQ4Yecy2GHG3EuRh12zDkf"
    "dxiXc+"
    "Z2aI9z6nUon3Pid8iAcww4BOgcQQ4OO4eIkwk6B6iTDjn7mJMKO3sRJxl1dmNOIu7sJJx40tlOObG0s5VxorizSTgR0tmgnDDtrDMOxjprnBPinVXB"
    "QUVnRXKCsrOsOIjqLGkOrDuLhgOZzoLlgLYz7zhA1pnLOYG8M1tw/EVnpuT4ys70u+P9cKY+Hc+XM/"
    "ntuH+ciX+O69f5A8o6Fdm3yqxdlX2tzlo12ZfarFmXfa7PGg3Zp8as3pR9bM5qLdmH1qzalr1vzyod2bvOrNyVve3OSj3Zm96s2Je97s8KA9mrwSw/"
    "lL0cznIj2YvRLDuWPR/"
    "PMq7smTtLe7Kn3izly574s2QgewxkCTB7BGVxOHuIZDPB7AGaTYey+1g2Fc7uRbLJaHY3lk3EszuJbDyZ3U5lY+"
    "nsViYbxbObRDZCZjeobJjOrjNZjM2ucdkQn10VsqiYXZGyQTm7rGQRNbukZWE9u2hkITO7YGVBOzvvZIFsdi6XDeSzs4Wsv5idKWV95ez0e9b7kZ36"
    "zHq+spPfWfdPduJf1vWb/"
    "QPKORW5t8qcXZV7rc5ZNbmX2pxZl3uuzxkNuafGnN6Ue2zOaS25h9ac2pa7b88pHbm7zpzclbvtzkk9uZvenNiXu+"
    "7PCQO5q8EcP5S7HM5xI7mL0Rw7ljsfzzGu3Jk7R3typ94c5cud+"
    "HNkIHcM5AgwdwTlcDh3iOQywdwBmkuHcvtYLhXO7UVyyWhuN5ZLxHM7iVw8mdtO5WLp3FYmF8Vzm0QuQuY2qFyYzq0zOYzNrXG5EJ9bFXKomFuRckE"
    "5t6zkEDW3pOVgPbdo5CAzt2DlQDs37+SAbG4ulwvkc7OFnL+YmynlfOXc9HvO+5Gb+sx5vnKT3zn3T27iX871m/"
    "sDyjsV+bfKvF2Vf63OWzX5l9q8WZd/rs8bDfmnxrzelH9szmst+YfWvNqWv2/PKx35u8683JW/7c5LPfmb3rzYl7/"
    "uzwsD+avBPD+UvxzOcyP5i9E8O5Y/H88zrvyZO0978qfePOXLn/jzZCB/DOQJMH8E5XE4f4jkM8H8AZpPh/"
    "L7WD4Vzu9F8slofjeWT8TzO4l8PJnfTuVj6fxWJh/F85tEPkLmN6h8mM6vM3mMza9x+RCfXxXyqJhfkfJBOb+s5BE1v6TlYT2/aOQhM79g5UE7P+/"
    "kgWx+LpcP5POzhby/mJ8p5X3l/PR73vuRn/rMe77yk995909+4l/e9Zv/"
    "Ayo4FYW3yoJdVXitLlg1hZfagllXeK4vGA2Fp8aC3lR4bC5oLYWH1oLaVrhvLygdhbvOgtxVuO0uSD2Fm96C2Fe47i8IA4WrwQI/"
    "VLgcLnAjhYvRAjtWOB8vMK7CmbtAewqn3gLlK5z4C2SgcAwUCLBwBBVwuHCIFDLBwgFaSIcK+"
    "1ghFS7sRQrJaGE3VkjECzuJQjxZ2E4VYunCVqYQxQubRCFCFjaoQpgurDMFjC2scYUQX1gVCqhYWJEKQbmwrBQQtbCkFWC9sGgUILOwYBVAuzDvFIB"
    "sYS5XCOQLs4WCv1iYKRV85cL0e8H7UZj6LHi+CpPfBfdPYeJfwfVb+"
    "AMqOhXFt8qiXVV8rS5aNcWX2qJZV3yuLxoNxafGot5UfGwuai3Fh9ai2la8by8qHcW7zqLcVbztLko9xZveothXvO4vCgPFq8EiP1S8HC5yI8WL0SI"
    "7VjwfLzKu4pm7SHuKp94i5Sue+"
    "ItkoHgMFAmweAQVcbh4iBQzweIBWkyHivtYMRUu7kWKyWhxN1ZMxIs7iWI8WdxOFWPp4lamGMWLm0QxQhY3qGKYLq4zRYwtrnHFEF9cFYqoWFyRikG"
    "5uKwUEbW4pBVhvbhoFCGzuGAVQbs47xSBbHEuVwzki7OFor9YnCkVfeXi9HvR+1Gc+ix6voqT30X3T3HiX9H1W/"
    "wDKjkVpbfKkl1Veq0uWTWll9qSWVd6ri8ZDaWnxpLeVHpsLmktpYfWktpWum8vKR2lu86S3FW67S5JPaWb3pLYV7ruLwkDpavBEj9UuhwucSOli9ES"
    "O1Y6Hy8xrtKZu0R7SqfeEuUrnfhLZKB0DJQIsHQElXC4dIiUMsHSAVpKh0r7WCkVLu1FSsloaTdWSsRLO4lSPFnaTpVi6dJWphTFS5tEKUKWNqhSmC"
    "6tMyWMLa1xpRBfWhVKqFhakUpBubSslBC1tKSVYL20aJQgs7RglUC7NO+UgGxpLlcK5EuzhZK/WJoplXzl0vR7yftRmvoseb5Kk98l909p4l/"
    "J9Vv6Ayo7FeW3yrJdVX6tLls15ZfasllXfq4vGw3lp8ay3lR+bC5rLeWH1rLaVr5vLysd5bvOstxVvu0uSz3lm96y2Fe+7i8LA+WrwTI/"
    "VL4cLnMj5YvRMjtWPh8vM67ymbtMe8qn3jLlK5/"
    "4y2SgfAyUCbB8BJVxuHyIlDPB8gFaTofK+1g5FS7vRcrJaHk3Vk7EyzuJcjxZ3k6VY+"
    "nyVqYcxcubRDlCljeocpgurzNljC2vceUQX14VyqhYXpHKQbm8rJQRtbyklWG9vGiUIbO8YJVBuzzvlIFseS5XDuTLs4Wyv1ieKZV95fL0e9n7UZ76"
    "LHu+ypPfZfdPeeJf2fVb/t//AUaE9tKpcVgrAAAAAElFTkSuQmCC";

// The fixture the tests below share. openRoom has to run first: it starts the app signed in, opens
// the room and sets screen. After that post files messages on the server and, where the app uses a
// local event feed, tells the app about them; the tests then wait for items by their object names.
class BubbleWindow : public tarn::test::SignInWindowTest {
 protected:
  // The history is set before the app starts, so the room's first load already finds it. A fatal
  // assertion in here leaves only this function, which is why callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  void openRoom() {
    server.control("POST", QStringLiteral("chat/rooms/room-ops/history"), QJsonObject{{"count", 12}});
    ASSERT_NO_FATAL_FAILURE(startSignedIn());
    window->resize(1440, 900);
    ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + kRoom));
    // The twelfth message is the last one of the history asked for above, so its row being visible
    // means the room has loaded and not merely opened.
    ASSERT_TRUE(waitUntil([&] { return visibleItem(window->contentItem(), "chat-row-room-ops.m12") != nullptr; },
                          std::chrono::seconds(20)));
    // The item with this object name wraps the screen object, so the screen is looked up among its
    // children by type.
    screen = item(QStringLiteral("chat-room-screen"))->findChild<tarn::chat::ChatRoomScreen*>();
    ASSERT_NE(screen, nullptr);
  }
  // A message an integration files; the chat topic tells the room.
  QString post(const QJsonObject& message, const QJsonObject& attachments = {}) {
    // The attachments map an attachment's id to its content in base64. The key is left out
    // altogether when there are none.
    QJsonObject body{{"message", message}};
    if (!attachments.isEmpty()) body.insert("attachments", attachments);
    // The id the server gave the message, which the tests append to object names such as
    // chat-bubble-. It is an empty string if the reply holds none.
    const QString id =
        server.control("POST", QStringLiteral("chat/rooms/room-ops/posted"), body).toObject().value("id").toString();
    // The cast gives null when the feed in use is not the local one, and then nothing is pushed
    // from here. The message is filed before the event goes out, because the event names only the
    // room: an app that read the room any earlier would not find the message.
    auto local = std::dynamic_pointer_cast<tarn::chat::LocalChatEventFeed>(
        tarn::platform::ViewModel::defaultContainer()->read(tarn::chat::chatEventFeedProvider));
    if (local)
      local->push(tarn::chat::ChatStreamItem::event(QStringLiteral("chat.message_created"), {{"room_id", kRoom}}));
    return id;
  }
  // Polls the server's request log until a path equals this one exactly, and gives false when the
  // wait runs out. The log is not cleared here, so a request made earlier in the test counts as
  // well.
  bool requested(const QString& path) {
    return waitUntil([&] {
      for (const QJsonValue& r : server.requests())
        if (r.toObject().value("path").toString() == path) return true;
      return false;
    });
  }
  // Gives an empty string when there is no such item, so a missing button fails a label comparison
  // instead of crashing the test.
  QString labelOf(const QString& name) {
    QQuickItem* i = item(name);
    return i ? i->property("label").toString() : QString();
  }
  // Null until openRoom has found it. The item tree owns the screen, so the pointer is good only
  // while the room stays open.
  tarn::chat::ChatRoomScreen* screen = nullptr;
};

// Starts from a card whose lists are all present and empty, then lays the given fields over it.
// insert replaces a key that is already there, so passing "images" swaps the empty list for the
// given one and leaves the other lists alone.
QJsonObject emptyCard(const QJsonObject& extra) {
  QJsonObject c{{"version", 1},
                {"buttons", QJsonArray()},
                {"fields", QJsonArray()},
                {"files", QJsonArray()},
                {"images", QJsonArray()}};
  for (auto it = extra.begin(); it != extra.end(); ++it) c.insert(it.key(), it.value());
  return c;
}

TEST_F(BubbleWindow, CardsPollsTasksPreviewsAndMemberLinesFromTheServer) {
  shotPrefix = QStringLiteral("bubbles");
  ASSERT_NO_FATAL_FAILURE(openRoom());

  // The script button comes first in the list and the web link second. Dropping the first moves
  // Open up to index 0 and leaves no button at index 1, which is what the label checks below rely
  // on. The attachment's id contains spaces, so its request path has to be encoded.
  const QString cardId = post(
      QJsonObject{
          {"bot", QJsonObject{{"name", "deploy bot"}}},
          {"card",
           emptyCard(
               {{"color", "#2E7D32"},
                {"title", "Build 1432 passed"},
                {"title_url", "https://ci.example/1432"},
                {"text", "**main** at `a1b2c3` <b>not markup</b>"},
                {"images", QJsonArray{QJsonObject{{"alt", "coverage"},
                                                  {"attachment_id", "att card 1"},
                                                  {"content_type", "image/png"},
                                                  {"size_bytes", 1200}}}},
                {"buttons",
                 QJsonArray{
                     QJsonObject{{"label", "Run script"}, {"style", "danger"}, {"url", "javascript:alert(1)"}},
                     QJsonObject{{"label", "Open"}, {"style", "primary"}, {"url", "https://ci.example/1432"}}}}})}},
      QJsonObject{{"att card 1", QString::fromLatin1(kTile)}});
  ASSERT_TRUE(shown(QStringLiteral("chat-bubble-") + cardId));
  ASSERT_TRUE(shown(QStringLiteral("chat-bot-") + cardId));
  EXPECT_EQ(labelOf(QStringLiteral("chat-card-button-0")), "Open");  // the script link is not offered
  EXPECT_TRUE(gone(QStringLiteral("chat-card-button-1")));
  // The card's text is drawn as rich text, so tags a bot typed have to arrive as escaped
  // characters and not as formatting.
  EXPECT_TRUE(textOf(QStringLiteral("chat-card-text")).contains("&lt;b&gt;not markup&lt;/b&gt;"));
  // The picture comes from the server under its id, one path segment (the log shows it decoded).
  EXPECT_TRUE(requested(QStringLiteral("/api/v1/chat/attachments/att%20card%201")));
  // A logged request does not yet mean a drawn picture, so this waits for the image to finish
  // loading. The item is looked up again in every round, since it may not be there at first.
  EXPECT_TRUE(waitUntil([&] {
    QQuickItem* image = visibleItem(window->contentItem(), "chat-card-image");
    return image && image->property("status").toInt() == 1;  // Image.Ready
  }));

  // The body repeats the question, as the poll card already shows it. The poll's maker and the
  // message's sender are different users here, and the poll can still be closed from the card
  // further down.
  const QString pollId =
      post(QJsonObject{{"body", "Where do we eat on Friday?"},
                       {"sender_user_id", "u-ann"},
                       {"poll", QJsonObject{{"id", "poll-lunch"},
                                            {"question", "Where do we eat on Friday?"},
                                            {"multiple", false},
                                            {"anonymous", false},
                                            {"closed", false},
                                            {"created_by", "u-demo"},
                                            {"my_votes", QJsonArray()},
                                            {"my_votes_version", 0},
                                            {"voters", 0},
                                            {"options", QJsonArray{QJsonObject{{"index", 0}, {"text", "Noodle bar"}},
                                                                   QJsonObject{{"index", 1}, {"text", "Pizza"}}}}}}});
  ASSERT_TRUE(shown(QStringLiteral("chat-poll-poll-lunch")));
  EXPECT_EQ(visibleItem(window->contentItem(), QStringLiteral("chat-text-") + pollId), nullptr);  // the card shows it
  // Nobody has voted yet, so the share has to read 0% although there are no voters to divide by.
  EXPECT_EQ(textOf(QStringLiteral("chat-poll-poll-lunch-percent-1")), "0%");
  // Options are counted from 0, so this is Pizza. One vote from one voter makes 1 of 1, hence the
  // 100% awaited next.
  click(QStringLiteral("chat-poll-poll-lunch-option-1"));
  EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-poll-poll-lunch-percent-1")) == "100%"; },
                        std::chrono::seconds(10)));
  // The percentage could change on the screen alone; this shows that the vote also reached the
  // server.
  EXPECT_TRUE(requested(QStringLiteral("/api/v1/chat/rooms/room-ops/polls/poll-lunch/vote")));
  screenshots(QStringLiteral("voted"));
  click(QStringLiteral("chat-poll-close-poll-lunch"));
  EXPECT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-poll-state-poll-lunch")) == "Poll closed"; },
                        std::chrono::seconds(10)));
  // Closing is final for the card: the closed state replaces the button, and no second close is
  // offered.
  EXPECT_TRUE(gone(QStringLiteral("chat-poll-close-poll-lunch")));

  // One message with several extras: a body that is nothing but the previewed address, a task and
  // the urgent mark. Each is looked for under its own id, t1 for the task, lp-7 for the preview
  // and the message's id for the mark.
  const QString taskId = post(QJsonObject{{"body", "https://status.example/incidents/7"},
                                          {"sender_user_id", "u-bob"},
                                          {"link_preview", QJsonObject{{"id", "lp-7"},
                                                                       {"url", "https://status.example/incidents/7"},
                                                                       {"title", "Incident 7"},
                                                                       {"site_name", "Status"},
                                                                       {"description", "Resolved."},
                                                                       {"has_image", true}}},
                                          {"tasks", QJsonArray{QJsonObject{{"id", "t1"},
                                                                           {"provider", "jira"},
                                                                           {"external_ref", "OPS-41"},
                                                                           {"title", "x"},
                                                                           {"created_at", "2026-01-01T09:50:00Z"},
                                                                           {"url", "https://jira.example/OPS-41"}}}},
                                          {"urgent", true}});
  ASSERT_TRUE(shown(QStringLiteral("chat-task-t1")));
  ASSERT_TRUE(shown(QStringLiteral("chat-urgent-") + taskId));
  // The preview says only that it has an image, without an address for it. The app has to build
  // the path from the preview's id and fetch the image from the server.
  EXPECT_TRUE(requested(QStringLiteral("/api/v1/chat/link-previews/lp-7/image")));
  EXPECT_TRUE(shown(QStringLiteral("chat-preview-image-lp-7")));

  // The system kind makes this a line in the conversation, so it is looked for under the member
  // line's name, and the check after it makes sure that no bubble is drawn for the same message.
  const QString lineId = post(QJsonObject{
      {"system_kind", "member"},
      {"sender_user_id", "u-ann"},
      {"member_line", QJsonObject{{"actor", QJsonObject{{"name", "Ann"}, {"user_id", "u-ann"}}},
                                  {"event", "added"},
                                  {"targets", QJsonArray{QJsonObject{{"name", "Bea"}, {"user_id", "u-bea"}}}}}}});
  ASSERT_TRUE(shown(QStringLiteral("chat-member-line-") + lineId));
  EXPECT_TRUE(gone(QStringLiteral("chat-bubble-") + lineId));
  screenshots(QStringLiteral("posted"));
}

TEST_F(BubbleWindow, MentionsLinksLongTextsMediaAndFileTiles) {
  shotPrefix = QStringLiteral("bodies");
  ASSERT_NO_FATAL_FAILURE(openRoom());

  // The mention is typed in lower case and is found through the id in mentions, and the comma
  // after the web address must stay out of the link. The tags at the end are plain text a person
  // typed.
  const QString spansId = post(QJsonObject{{"body", "@ann see www.example.com/runbook, mail ops@example.com <b>x</b>"},
                                           {"sender_user_id", "u-bob"},
                                           {"mentions", QJsonArray{"u-ann"}}});
  ASSERT_TRUE(shown(QStringLiteral("chat-body-") + spansId));
  // The chat-body item holds what is drawn, as HTML, while chat-text holds the plain body. The
  // checks below read both, so the two names must not be mixed up.
  const QString html = textOf(QStringLiteral("chat-body-") + spansId);
  EXPECT_TRUE(html.contains("<span class=\"mention\">@ann</span>")) << html.toStdString();
  EXPECT_TRUE(html.contains("<a href=\"https://www.example.com/runbook\">www.example.com/runbook</a>"));
  EXPECT_TRUE(html.contains("<a href=\"mailto:ops@example.com\">"));
  EXPECT_TRUE(html.contains("&lt;b&gt;x&lt;/b&gt;"));
  // The row's text is still the plain body.
  EXPECT_EQ(textOf(QStringLiteral("chat-text-") + spansId),
            "@ann see www.example.com/runbook, mail ops@example.com <b>x</b>");

  // A mail link goes to the mail program only in its plain form.
  OpenedLinks desktop;
  // The handler is set for the whole process and points at an object on this test's stack. It has
  // to be unset before the test ends, and the lines between use EXPECT, which does not return
  // early and so cannot skip that.
  QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &desktop, "open");
  tarn::chat::ChatBubblesQml bubbles;
  EXPECT_TRUE(bubbles.openMail(QStringLiteral("mailto:ops@example.com")));
  // True here means that the link was taken as a mail link, not that it was opened. The list
  // compared below holds just the plain address, so the link with an attach field never reached
  // the desktop.
  EXPECT_TRUE(bubbles.openMail(QStringLiteral("mailto:ops@example.com?attach=/etc/passwd")));
  EXPECT_FALSE(bubbles.openMail(QStringLiteral("https://www.example.com/runbook")));
  QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
  EXPECT_EQ(desktop.links, (QList<QUrl>{QUrl(QStringLiteral("mailto:ops@example.com"))}));

  QStringList lines;
  // Twenty short lines against the fourteen a collapsed body shows, so six are hidden until the
  // text is opened.
  for (int i = 1; i <= 20; ++i) lines.append(QStringLiteral("Step %1 of the restore").arg(i));
  const QString longId = post(QJsonObject{{"body", lines.join(u'\n')}, {"sender_user_id", "u-ann"}});
  ASSERT_TRUE(shown(QStringLiteral("chat-text-") + longId));
  QQuickItem* box = item(QStringLiteral("chat-text-") + longId);
  QQuickItem* body = item(QStringLiteral("chat-body-") + longId);
  ASSERT_TRUE(box && body);
  EXPECT_EQ(body->property("lineCount").toInt(), 14);
  EXPECT_TRUE(body->property("truncated").toBool());
  // Taken before the button is used, because the height after opening is checked against it.
  const qreal collapsedHeight = box->height();
  QQuickItem* more = nullptr;
  // The button's object name does not carry the message's id, so a search of the window could find
  // another row's. Looking only at visible siblings of this text ties it to this message.
  for (QQuickItem* sibling : box->parentItem()->childItems())
    if (sibling->objectName() == u"convo-read-more" && sibling->isVisible()) more = sibling;
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->property("label").toString(), "Read more");
  screenshots(QStringLiteral("collapsed"));
  // Raises the button's signal directly, so the test does not depend on where the button lies in
  // the window.
  QMetaObject::invokeMethod(more, "clicked");
  EXPECT_TRUE(waitUntil([&] { return body->property("lineCount").toInt() == 20; }));
  // The box grows in step with its lines: 14 lines became 20, so the height is 20/14 of the old
  // one, with 2 px allowed for rounding. At 280 px collapsed that would be 400 px.
  EXPECT_NEAR(box->height(), collapsedHeight * 20 / 14, 2);
  EXPECT_EQ(more->property("label").toString(), "Show less");

  const QString videoId = post(QJsonObject{{"body", ""},
                                           {"sender_user_id", "u-ann"},
                                           {"attachment", QJsonObject{{"id", "att-clip"},
                                                                      {"file_name", "handover.mp4"},
                                                                      {"content_type", "video/mp4"},
                                                                      {"size_bytes", 4096},
                                                                      {"width", 1920},
                                                                      {"height", 1080},
                                                                      {"duration_ms", 65000}}}});
  ASSERT_TRUE(shown(QStringLiteral("chat-media-att-clip")));
  QQuickItem* tile = item(QStringLiteral("chat-media-att-clip"));
  // The landscape video is fitted to a width of 260, and 1080 × 260 / 1920 = 146.25 gives the
  // height of 146.
  EXPECT_EQ(tile->width(), 260);
  EXPECT_EQ(tile->height(), 146);
  EXPECT_TRUE(shown(QStringLiteral("chat-media-play-att-clip")));
  EXPECT_TRUE(shown(QStringLiteral("chat-media-length-att-clip")));
  // 65000 ms are 65 seconds, shown as one minute and a two-digit 05.
  EXPECT_EQ(tile->property("duration").toString(), "1:05");
  // The tile takes the place of the general attachment item, so the same video must not be shown
  // twice.
  EXPECT_EQ(visibleItem(window->contentItem(), QStringLiteral("chat-attachment-") + videoId), nullptr);

  post(QJsonObject{{"body", ""},
                   {"sender_user_id", "u-bob"},
                   {"attachment", QJsonObject{{"id", "att-doc"},
                                              {"file_name", "restore.final.pdf"},
                                              {"content_type", "application/pdf"},
                                              {"size_bytes", 5767168}}}});
  ASSERT_TRUE(shown(QStringLiteral("convo-doc-chat-file-att-doc")));
  // 5767168 / 1048576 is exactly 5.5. Only the last part of restore.final.pdf counts as the type.
  EXPECT_EQ(textOf(QStringLiteral("convo-doc-meta-chat-file-att-doc")), "5.5 MB · PDF");
  EXPECT_EQ(textOf(QStringLiteral("convo-doc-name-chat-file-att-doc")), "restore.final.pdf");
  screenshots(QStringLiteral("tiles"));

  // A text file opens in the app, its malformed byte shown as a replacement character.
  const QByteArray notes("Restore notes\nline two \xff");
  // size_bytes counts the raw bytes, 24 here, and not the longer base64 text that carries them.
  // The last byte, 0xff, can never occur in valid UTF-8.
  post(QJsonObject{{"body", ""},
                   {"sender_user_id", "u-ann"},
                   {"attachment", QJsonObject{{"id", "att-notes"},
                                              {"file_name", "notes.txt"},
                                              {"content_type", "text/plain"},
                                              {"size_bytes", notes.size()}}}},
       QJsonObject{{"att-notes", QString::fromLatin1(notes.toBase64())}});
  click(QStringLiteral("convo-doc-chat-file-att-notes"));
  // The text is compared whole, so one bad byte must cost neither the lines before it nor the rest
  // of the document.
  ASSERT_TRUE(waitUntil(
      [&] { return textOf(QStringLiteral("convo-doc-text")) == QStringLiteral("Restore notes\nline two \uFFFD"); }));
  EXPECT_TRUE(requested(QStringLiteral("/api/v1/chat/attachments/att-notes")));
  screenshots(QStringLiteral("document"));
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_TRUE(gone(QStringLiteral("convo-doc-viewer")));
}

// A document's More menu: open in the app (from the keyboard), whose page's own menu has no
// such entry; a copy into Drive while the Google link has Drive, and the request to connect
// again when the server finds it gone (after which Drive is not offered); open with (saved
// into the Downloads folder).
TEST_F(BubbleWindow, ABodyThatGrowsWithItsSenderIsDrawnFromItsHead) {
  shotPrefix = QStringLiteral("bodies");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  // A link, then one 200 KB run: rich text, which lays out everything it is given.
  const QString run(200 * 1024, u'x');
  // The link at the start makes the body rich text, and the run after it has no space to wrap at.
  // The two together are the costly case for layout.
  const QString body = QStringLiteral("see https://example.com/runbook ") + run;
  const QString id = post(QJsonObject{{"body", body}, {"sender_user_id", "u-bob"}});
  ASSERT_TRUE(shown(QStringLiteral("chat-body-") + id));
  QQuickItem* drawn = item(QStringLiteral("chat-body-") + id);
  // Read from the item that is drawn, before anything is clicked, so this is the head alone.
  const QString head = drawn->property("text").toString();
  EXPECT_TRUE(head.contains("<a href=\"https://example.com/runbook\">"));
  // The bound leaves room for the tags and the breaks in the run, yet it is tiny beside the
  // 204,800 characters of the run itself.
  EXPECT_LT(head.size(), 8000);
  EXPECT_EQ(textOf(QStringLiteral("chat-text-") + id), body);  // what is read and copied is all of it
  ASSERT_NO_FATAL_FAILURE(screenshots(QStringLiteral("long-run")));
  QQuickItem* box = item(QStringLiteral("chat-text-") + id);
  QQuickItem* more = nullptr;
  for (QQuickItem* sibling : box->parentItem()->childItems())
    if (sibling->objectName() == u"convo-read-more" && sibling->isVisible()) more = sibling;
  ASSERT_NE(more, nullptr);
  // Measured before the button is used, as the last check compares the opened text with it.
  const qreal headHeight = box->height();
  QMetaObject::invokeMethod(more, "clicked");
  // The whole HTML is longer than the body because tags are added to it, so exceeding the body's
  // size tells the full text from the head.
  ASSERT_TRUE(waitUntil([&] { return drawn->property("text").toString().size() > body.size(); }));
  EXPECT_EQ(more->property("label").toString(), "Show less");
  // Wrapped at the bubble's width, not stretched by the run: the whole is many times the head.
  EXPECT_LE(drawn->width(), box->parentItem()->width());
  // The head holds a few thousand characters and the whole over two hundred thousand, so wrapped
  // text must come out far more than twenty times as high. A run drawn on one long line would fail
  // here.
  EXPECT_GT(box->height(), 20 * headHeight);
}

// The steps build on one another: first the menu's entries and the keyboard, then a save to Drive
// that works, then one that fails because the link has gone, and last a save to disk. The change
// to the Google link stays in force, so the Drive steps cannot move behind it.
TEST_F(BubbleWindow, ADocumentsMenuOpensItHereElsewhereOrInDrive) {
  shotPrefix = QStringLiteral("docmenu");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  const QByteArray notes("Restore notes\nline two");
  post(QJsonObject{{"body", ""},
                   {"sender_user_id", "u-ann"},
                   {"attachment", QJsonObject{{"id", "att-menu"},
                                              {"file_name", "notes.txt"},
                                              {"content_type", "text/plain"},
                                              {"size_bytes", notes.size()}}}},
       QJsonObject{{"att-menu", QString::fromLatin1(notes.toBase64())}});
  // The menu button's name ends in the attachment's id, so it belongs to this document and to no
  // other in the room.
  const QString more = QStringLiteral("convo-doc-menu-chat-file-att-menu");
  ASSERT_TRUE(waitUntil([&] { return shown(more); }, std::chrono::seconds(10)));
  // The menu is opened several times below. A fatal assertion inside a lambda leaves only the
  // lambda, so each call is wrapped to make the test stop too.
  const auto openMenu = [&] {
    click(more);
    ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("convo-doc-menu")); }));
  };

  ASSERT_NO_FATAL_FAILURE(openMenu());
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("convo-doc-action-drive")); }));
  EXPECT_TRUE(shown(QStringLiteral("convo-doc-action-open")));
  EXPECT_TRUE(shown(QStringLiteral("convo-doc-action-with")));
  screenshots(QStringLiteral("menu"));
  // Return acts on whatever has the focus, so the key may be sent only once the first entry has
  // it. The names in the failure message tell where the focus was instead.
  ASSERT_TRUE(waitUntil([&] { return focusName() == "convo-doc-action-open"; })) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("convo-doc-text")) == QString::fromUtf8(notes); }));
  EXPECT_TRUE(gone(QStringLiteral("convo-doc-menu")));
  // The same menu, now opened from the document's own page. Waiting for the Drive entry first
  // makes sure the menu is up before the missing open entry is checked.
  click(QStringLiteral("chat-doc-viewer-more"));
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("convo-doc-action-drive")); }));
  EXPECT_TRUE(shown(QStringLiteral("convo-doc-action-with")));
  EXPECT_TRUE(gone(QStringLiteral("convo-doc-action-open")));
  // The first Escape closes the menu only: the document stays and gets the focus back. That is
  // what lets the second Escape reach the viewer and close it.
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("convo-doc-menu")));
  EXPECT_TRUE(shown(QStringLiteral("convo-doc-text")));
  EXPECT_EQ(focusName(), "convo-doc-viewer");
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("convo-doc-viewer")));

  // Drive by pointer.
  ASSERT_NO_FATAL_FAILURE(openMenu());
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("convo-doc-action-drive")); }));
  click(QStringLiteral("convo-doc-action-drive"));
  ASSERT_TRUE(gone(QStringLiteral("convo-doc-menu")));
  // The copy goes through the server, so the message is given up to ten seconds to appear.
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("tarn-toast-message")) == "Saved to Google Drive"; },
                        std::chrono::seconds(10)));
  // The server's own count proves that one copy was made; the toast alone shows only what the app
  // believes.
  EXPECT_EQ(server.control("GET", QStringLiteral("state")).toObject().value("chat.drive_saves").toInt(), 1);

  // The link goes away between reading it and saving: connect again, and no Drive after that.
  ASSERT_NO_FATAL_FAILURE(openMenu());
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("convo-doc-action-drive")); }));
  // Changed on the server after the menu has already offered Drive, so the app still goes by what
  // it read before. The click then runs into a link that is no longer connected. Done before the
  // menu opens, this could leave no Drive entry to click.
  server.control("POST", QStringLiteral("state"),
                 QJsonObject{{"google.status", QJsonObject{{"available", true},
                                                           {"connected", false},
                                                           {"drive", true},
                                                           {"gmail", true},
                                                           {"install_id", "inst-google"},
                                                           {"needs_reconnect", true}}}});
  click(QStringLiteral("convo-doc-action-drive"));
  ASSERT_TRUE(waitUntil(
      [&] { return textOf(QStringLiteral("tarn-toast-message")) == "Connect your Google account again to use Drive."; },
      std::chrono::seconds(10)));
  ASSERT_NO_FATAL_FAILURE(openMenu());
  // An absent entry proves nothing while the menu is still closed, so another entry of the same
  // menu is waited for first.
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("convo-doc-action-with")); }));
  EXPECT_TRUE(gone(QStringLiteral("convo-doc-action-drive")));

  // Open with: saved into the Downloads folder (a private one here).
  QTemporaryDir config;
  // The folder and all in it are removed when the object goes out of scope, so the saved copy has
  // to be read before the test returns.
  ASSERT_TRUE(config.isValid());
  QDir(config.path()).mkdir(QStringLiteral("dl"));
  QFile dirs(config.filePath(QStringLiteral("user-dirs.dirs")));
  ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
  // Qt on Linux looks for the Downloads folder in user-dirs.dirs inside the configuration folder.
  // This entry points it at the dl folder made above, so nothing lands in the real one.
  dirs.write("XDG_DOWNLOAD_DIR=\"" + config.filePath(QStringLiteral("dl")).toUtf8() + "\"\n");
  // Closing writes the buffered text out, and that has to happen before the app looks the folder
  // up.
  dirs.close();
  // A null array means the variable was not set at all, which differs from set but empty. The
  // restore below needs the difference to choose between removing the variable and writing the old
  // value back.
  const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  click(QStringLiteral("convo-doc-action-with"));
  // The result is kept and not asserted here, because a failed assertion would return before the
  // environment is put back, and later tests in the process would see the temporary folder. The
  // notice's text is read early for the same reason.
  const bool saved = waitUntil([&] { return shown(QStringLiteral("convo-doc-notice")); }, std::chrono::seconds(10));
  const QString notice = textOf(QStringLiteral("convo-doc-notice"));
  if (oldConfig.isNull())
    qunsetenv("XDG_CONFIG_HOME");
  else
    qputenv("XDG_CONFIG_HOME", oldConfig);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(notice.contains(config.filePath(QStringLiteral("dl/notes.txt")))) << notice.toStdString();
  QFile copy(config.filePath(QStringLiteral("dl/notes.txt")));
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  // The bytes on disk are compared with the original, so neither base64 text nor a changed
  // encoding would pass.
  EXPECT_EQ(copy.readAll(), notes);
  screenshots(QStringLiteral("saved"));
  key(Qt::Key_Escape);
  EXPECT_TRUE(gone(QStringLiteral("convo-doc-viewer")));
}

// Live location cards: a share with no position yet waits; its events move it (position,
// then stopped), another share's event does not; a share that runs out turns to ended
// without any event. The map opens the full view, by pointer and keyboard.
TEST_F(BubbleWindow, LiveLocationCardsFollowTheirShares) {
  shotPrefix = QStringLiteral("livecard");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  // Every message carries a card, hidden; only one with a place makes a map of the host's.
  const std::function<int(QQuickItem*)> maps = [&](QQuickItem* under) {
    // Counts the item itself and then everything under it. The lambda is held in a std::function
    // so that it can call itself through the captured name, which auto would not allow.
    int n = under->objectName() == u"map-native" ? 1 : 0;
    for (QQuickItem* child : under->childItems()) n += maps(child);
    return n;
  };
  // The starting point: the plain history alone makes no map, so a map counted later comes from a
  // share.
  EXPECT_EQ(maps(window->contentItem()), 0);
  // Read once, so the start, the end and the event times of the shares all refer to the same
  // moment.
  const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
  // Written in UTC with milliseconds, so the zone of the machine does not shift a share's end and
  // a few seconds' life is not rounded.
  const auto iso = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs); };
  // A share as the message carries it, with no position among its fields. That is why its card
  // starts in the waiting state, and a place can come only from an event.
  const auto share = [&](const QString& session, qint64 expiresMs) {
    return QJsonObject{{"session_id", session},       {"room_id", kRoom},  {"message_id", "m-" + session},
                       {"user_id", "u-ann"},          {"state", "active"}, {"started_at", iso(nowMs - 60'000)},
                       {"expires_at", iso(expiresMs)}};
  };
  // One minute more than the hour leaves slack for the time the test itself takes. With exactly 60
  // minutes, less than an hour would remain as soon as the card is drawn.
  const qint64 longEnd = nowMs + 61 * 60'000;
  post(QJsonObject{{"body", ""}, {"sender_user_id", "u-ann"}, {"live_location", share("s-long", longEnd)}});
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-live-s-long")); }, std::chrono::seconds(10)));
  EXPECT_TRUE(shown(QStringLiteral("chat-live-waiting")));
  EXPECT_EQ(textOf(QStringLiteral("chat-live-status")), "Live for 1 more h");
  screenshots(QStringLiteral("waiting"));

  // Builds an event for s-long and lays the given fields over it, so a call names only what
  // differs: passing another session_id turns it into another share's event. It is pushed into the
  // local feed when the app uses one and published by the server otherwise, so it reaches the app
  // in both setups.
  const auto tellShare = [&](const QJsonObject& fields) {
    QJsonObject data{{"session_id", "s-long"},    {"room_id", kRoom},         {"message_id", "m-s-long"},
                     {"sharer_user_id", "u-ann"}, {"expires_at_ms", longEnd}, {"state", "active"}};
    for (auto it = fields.begin(); it != fields.end(); ++it) data.insert(it.key(), it.value());
    auto local = std::dynamic_pointer_cast<tarn::chat::LocalChatEventFeed>(
        tarn::platform::ViewModel::defaultContainer()->read(tarn::chat::chatEventFeedProvider));
    if (local)
      local->push(tarn::chat::ChatStreamItem::event(QStringLiteral("chat.live_location"), data));
    else
      server.control("POST", QStringLiteral("events/publish"),
                     QJsonObject{{"type", "chat.live_location"}, {"data", data}});
  };
  // Another share's event changes nothing.
  tellShare({{"session_id", "s-other"}, {"lat", 1.0}, {"lon", 2.0}});
  // The first event for this share that holds a place. It has to replace the waiting notice with
  // the map, and both sides of that are checked next.
  tellShare({{"lat", 47.376887}, {"lon", 8.541694}, {"at_ms", nowMs}});
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-live-map")); }));
  EXPECT_TRUE(gone(QStringLiteral("chat-live-waiting")));
  // Counted over the whole window: one share has a place, so there is one map, however many rows
  // the list holds.
  EXPECT_EQ(maps(window->contentItem()), 1);
  screenshots(QStringLiteral("moving"));
  click(QStringLiteral("chat-live-map"));
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-location-full")); }));
  // The full view must be closed before the keyboard is tried, or the view left by the pointer
  // would satisfy the second wait.
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-location-full")));
  // The reason says the focus came by Tab, so the map is entered as a keyboard user would enter
  // it, and Return is then sent to it.
  item(QStringLiteral("chat-live-map"))->forceActiveFocus(Qt::TabFocusReason);
  key(Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-location-full")); }));
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-location-full")));

  // This event holds no place. The card must keep the last one it knew, so its map is still there
  // after the status has changed.
  tellShare({{"state", "stopped"}});
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-live-status")) == "Live location ended"; }));
  EXPECT_TRUE(shown(QStringLiteral("chat-live-map")));

  // A share that runs out while shown: ended at the next tick, with no event.
  post(QJsonObject{{"body", ""}, {"sender_user_id", "u-bob"}, {"live_location", share("s-short", nowMs + 4000)}});
  ASSERT_TRUE(waitUntil([&] { return shown(QStringLiteral("chat-live-s-short")); }, std::chrono::seconds(10)));
  // Two cards are in the room from here on, and their status labels share one object name. The
  // card is therefore found by its session first and its label looked up inside it.
  QQuickItem* shortCard = item(QStringLiteral("chat-live-s-short"));
  // Returns the first label found under the given card, or an empty string when it has none yet,
  // which keeps the wait below polling.
  const auto statusOf = [&](QQuickItem* card) {
    for (QQuickItem* i : card->findChildren<QQuickItem*>(QStringLiteral("chat-live-status")))
      return i->property("text").toString();
    return QString();
  };
  // The share's end lies 4 seconds after the time read at the start of the test. The 15 seconds
  // leave room for the card's clock to notice it, as no event is sent for this share.
  ASSERT_TRUE(waitUntil([&] { return statusOf(shortCard) == "Live location ended"; }, std::chrono::seconds(15)));
  screenshots(QStringLiteral("ended"));
}
// A live card is made with its row only: a plain message's row holds none. Left and opened
// again, the room makes the card anew from the message, which still says live; the card shows
// what the share's events last told, that it ended.
TEST_F(BubbleWindow, ALiveCardMadeAgainWithItsRowShowsTheShareAsItsEventsLeftIt) {
  shotPrefix = QStringLiteral("livecard");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  const std::function<int(QQuickItem*)> cards = [&](QQuickItem* under) {
    // The prefix ends in a hyphen, so it matches the cards, whose session ids begin with "s-", but
    // neither chat-live-status nor chat-live-stop.
    int n = under->objectName().startsWith(u"chat-live-s-") ? 1 : 0;
    for (QQuickItem* child : under->childItems()) n += cards(child);
    return n;
  };
  // The history's plain messages must hold no card, not even a hidden one, since this walk counts
  // items whether they are visible or not.
  EXPECT_EQ(cards(window->contentItem()), 0);
  const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
  const auto iso = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs); };
  // A minute over the hour, so the status can still read one hour when it is checked. It also
  // keeps the share from running out by itself, so a card that says ended can owe it only to the
  // event.
  const qint64 endMs = nowMs + 61 * 60'000;
  post(QJsonObject{{"body", ""},
                   {"sender_user_id", "u-ann"},
                   {"live_location", QJsonObject{{"session_id", "s-again"},
                                                 {"room_id", kRoom},
                                                 {"message_id", "m-s-again"},
                                                 {"user_id", "u-ann"},
                                                 {"state", "active"},
                                                 {"started_at", iso(nowMs - 60'000)},
                                                 {"expires_at", iso(endMs)}}}});
  const QString card = QStringLiteral("chat-live-s-again");
  ASSERT_TRUE(waitUntil([&] { return shown(card); }, std::chrono::seconds(10)));
  // One share makes one card: the rows around it still hold none.
  EXPECT_EQ(cards(window->contentItem()), 1);
  EXPECT_EQ(textOf(QStringLiteral("chat-live-status")), "Live for 1 more h");

  // The end of the share is told by this event alone. The message filed above is not changed and
  // goes on saying active, which the last part of the test depends on.
  const QJsonObject stopped{{"session_id", "s-again"},   {"room_id", kRoom},       {"message_id", "m-s-again"},
                            {"sharer_user_id", "u-ann"}, {"expires_at_ms", endMs}, {"state", "stopped"}};
  auto local = std::dynamic_pointer_cast<tarn::chat::LocalChatEventFeed>(
      tarn::platform::ViewModel::defaultContainer()->read(tarn::chat::chatEventFeedProvider));
  // Sent by whichever way the app listens, the local feed or the server's events, so the test
  // works with both.
  if (local)
    local->push(tarn::chat::ChatStreamItem::event(QStringLiteral("chat.live_location"), stopped));
  else
    server.control("POST", QStringLiteral("events/publish"),
                   QJsonObject{{"type", "chat.live_location"}, {"data", stopped}});
  ASSERT_TRUE(waitUntil([&] { return textOf(QStringLiteral("chat-live-status")) == "Live location ended"; }));

  // A QPointer turns null when its item is destroyed. A bare pointer could by chance equal the
  // address of the new card and make the comparison below fail.
  const QPointer<QQuickItem> first = item(card);
  // Leaving for another page takes the room's rows down. The wait that follows is needed: pushing
  // the room at once could find the first card still in place.
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/home")));
  ASSERT_TRUE(waitUntil([&] { return gone(card); }));
  ASSERT_TRUE(shell->navigation()->push(QStringLiteral("/chat/") + kRoom));
  ASSERT_TRUE(waitUntil([&] { return shown(card); }, std::chrono::seconds(20)));
  EXPECT_NE(item(card), first.data());  // made anew
  // The room is built again from a message that says active with most of an hour left, so this
  // text has to come from a state of the share kept outside the card.
  EXPECT_EQ(textOf(QStringLiteral("chat-live-status")), "Live location ended");
  // An ended share leaves nothing to stop, so the button must not come back with the new card.
  EXPECT_FALSE(showsNow(QStringLiteral("chat-live-stop")));
  screenshots(QStringLiteral("made-again"));
}

// Five photos one member sent within a minute: one album of four tiles, the fourth "+1"; a tile
// opens the gallery at its photo, by pointer and by keyboard.
TEST_F(BubbleWindow, FivePhotosInAMinuteShowAsOneAlbumThatOpensTheGallery) {
  shotPrefix = QStringLiteral("bubbles");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  // The message ids in the order sent. Index 0 is the caption's message and gives the album its
  // name, 1 to 3 have tiles, and 4 is the photo without one.
  QStringList ids;
  for (int i = 1; i <= 5; ++i) {
    // Each photo needs an id of its own, although all five carry the same picture, because the
    // content is stored under that id.
    const QString att = QStringLiteral("att-album-%1").arg(i);
    ids.append(post(QJsonObject{{"body", i == 1 ? "Harbour walk" : ""},
                                {"sender_user_id", "u-ann"},
                                {"attachment", QJsonObject{{"id", att},
                                                           {"file_name", QStringLiteral("walk-%1.png").arg(i)},
                                                           {"content_type", "image/png"},
                                                           {"media_kind", "image"},
                                                           {"size_bytes", 1200}}}},
                    QJsonObject{{att, QString::fromLatin1(kTile)}}));
  }
  const QString first = ids.first();
  // The album is drawn in the row of its first message and named after it.
  ASSERT_TRUE(shown(QStringLiteral("chat-album-") + first));
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(shown(QStringLiteral("chat-album-tile-") + ids[i])) << i;
  // The fifth photo is counted in the fourth tile's label and has no tile itself: 5 photos less 4
  // tiles make the "+1".
  EXPECT_EQ(visibleItem(window->contentItem(), QStringLiteral("chat-album-tile-") + ids[4]), nullptr);
  // The album's other messages have no row of their own; the caption stays with the first.
  for (int i = 1; i < 5; ++i) EXPECT_EQ(visibleItem(window->contentItem(), "chat-row-" + ids[i]), nullptr) << i;
  EXPECT_EQ(textOf(QStringLiteral("chat-text-") + first), "Harbour walk");
  EXPECT_EQ(textOf(QStringLiteral("chat-album-more-") + first), "+1");
  QQuickItem* album = item(QStringLiteral("chat-album-") + first);
  EXPECT_EQ(album->width(), 260);
  EXPECT_EQ(album->height(), 260);
  QQuickItem* fourth = item(QStringLiteral("chat-album-tile-") + ids[3]);
  // Two tiles share the album's width of 260 with 2 px between them: (260 - 2) / 2 = 129.
  EXPECT_EQ(fourth->width(), 129);
  // A screen reader hears the count in words, as "+1" over a picture would say little.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(fourth)->text(QAccessible::Name), "1 more in the gallery");
  // Pictures come in once fetched.
  EXPECT_TRUE(waitUntil([&] {
    // Reads the rows behind the list and looks at the album's second photo. value gives an empty
    // entry while the album is shorter than that, so the check stays false and polling goes on
    // instead of reading out of range.
    for (const tarn::chat::RoomRow& row : screen->timeline()->rows().items())
      if (row.id == first) return !row.album.value(1).toMap().value("imageSource").toString().isEmpty();
    return false;
  }));
  screenshots(QStringLiteral("album"));

  // Index 1 is the second photo, and the gallery counts from 1. Its total is 5, so it also reaches
  // the photo that has no tile.
  click(QStringLiteral("chat-album-tile-") + ids[1]);
  ASSERT_TRUE(shown(QStringLiteral("chat-viewer")));
  EXPECT_EQ(textOf(QStringLiteral("chat-viewer-index")), "2 of 5");
  // The gallery has to be gone before Tab is used, because the tile sought next lies in the room
  // behind it.
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-viewer")));

  ASSERT_TRUE(tabTo(QStringLiteral("chat-album-tile-") + ids[3], 40)) << focusName().toStdString();
  key(Qt::Key_Return);
  ASSERT_TRUE(shown(QStringLiteral("chat-viewer")));
  // The tile with "+1" opens at its own photo, the fourth, and not at the hidden fifth.
  EXPECT_EQ(textOf(QStringLiteral("chat-viewer-index")), "4 of 5");
  key(Qt::Key_Escape);
  ASSERT_TRUE(gone(QStringLiteral("chat-viewer")));
}

// Read to its start, a group's history opens with who created it; the line follows the room.
TEST_F(BubbleWindow, AGroupsHistoryOpensWithWhoCreatedIt) {
  shotPrefix = QStringLiteral("bubbles");
  ASSERT_NO_FATAL_FAILURE(openRoom());
  // The room does not yet say who created it, so there is no line. This also makes sure that the
  // line seen later comes from the change.
  EXPECT_FALSE(showsNow(QStringLiteral("chat-member-line-created")));
  // Set on the server before the event goes out. The event says only that the settings changed,
  // not who created the room, so the app has to read the room again and must find the new field
  // then.
  server.control("POST", QStringLiteral("chat/rooms/room-ops/fields"), QJsonObject{{"created_by", "u-ann"}});
  auto local = std::dynamic_pointer_cast<tarn::chat::LocalChatEventFeed>(
      tarn::platform::ViewModel::defaultContainer()->read(tarn::chat::chatEventFeedProvider));
  const QJsonObject change{{"room_id", kRoom}, {"change", "settings"}};
  // Pushed locally when the app has the local feed, else published by the server, so the change is
  // announced in either setup.
  if (local)
    local->push(tarn::chat::ChatStreamItem::event(QStringLiteral("chat.room_updated"), change));
  else
    server.control("POST", QStringLiteral("events/publish"),
                   QJsonObject{{"type", "chat.room_updated"}, {"data", change}});
  ASSERT_TRUE(shown(QStringLiteral("chat-member-line-created")));
  // The list's very top, above the first message.
  QQuickItem* list = item(QStringLiteral("chat-message-list"));
  // Goes to one end of the list first and lets it settle, so the rows there exist before the exact
  // position is worked out. A ListView can move its origin as it makes rows, so an originY read
  // earlier might be out of date.
  QMetaObject::invokeMethod(list, "positionViewAtEnd");
  ASSERT_TRUE(settle());
  // The content starts at originY and the margin lies above it, so the highest position is their
  // difference: an origin of -1200 with a margin of 16 gives -1216. Zero would be the top only
  // while both are 0.
  list->setProperty("contentY", list->property("originY").toReal() - list->property("topMargin").toReal());
  QQuickItem* line = item(QStringLiteral("chat-member-line-created"));
  // The text belongs to a child of the line and not to the line itself. The wait also covers the
  // step from the id u-ann to the name Ann.
  EXPECT_TRUE(waitUntil([&] {
    for (QQuickItem* child : line->childItems())
      if (child->property("text").toString() == "Ann created this group") return true;
    return false;
  }));
  screenshot(QStringLiteral("created-by"), std::chrono::milliseconds(1600));
}

}  // namespace

#include "bubble_window_test.moc"
