// The "please wait" notice: its message stays readable on the background it is given.
#include "framework/U_Loading.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

using namespace norva;

// Four backgrounds, two dark and two light, must give white text on the dark ones and black text
// on the light ones. One notice is reused for every case and hidden in between, so each
// ExecutaLoading call must set the palette again rather than keep the previous one.
TEST(LoadingNotice, messageColourContrastsWithTheBackground)
{
    struct Case {
        QColor background;
        QColor text;
    } cases[] = {{Qt::black, Qt::white}, {Qt::white, Qt::black}, {QColor(0x20, 0x30, 0x60), Qt::white},
                 {QColor(0xFF, 0xFF, 0xCE), Qt::black}};
    fw::TF_Loading notice;
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.background.name()));
        notice.ExecutaLoading(nullptr, QStringLiteral("Carregando dados. Por favor aguarde..."), c.background, 170);
        EXPECT_EQ(notice.Panel_Mensagem->text(), "Carregando dados. Por favor aguarde...");
        EXPECT_EQ(notice.Panel_Mensagem->palette().color(QPalette::Window), c.background);
        EXPECT_EQ(notice.Panel_Mensagem->palette().color(QPalette::WindowText), c.text);
        notice.hide();
    }
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
