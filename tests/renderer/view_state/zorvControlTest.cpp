/*
 * Checks the static members and helpers of zorvControl: start values, coordinate conversions,
 * co-registration roles, the return to the start after a registration is dropped, and the progress
 * of a load. The members are shared by the whole process, so the start value tests hold only while
 * no earlier code has changed them. For that reason the tests that write to this state put it
 * back, by saved copies, by the reset under test or by assigning the start values.
 */
#include "zorvControl.h"

#include "zorvLoadProgress.h"

#include <gtest/gtest.h>

namespace {

// Renderers and widgets rely on these start values to tell "nothing yet"
// from a real volume, view or transform.
TEST(zorvControlStart, NothingIsRegisteredFocusedOrPainted)
{
    // The mark for no volume is -1 because 0 is a usable id, as the role cases further down show.
    EXPECT_EQ(zorvControl::m_ref_volume_id, -1);
    EXPECT_EQ(zorvControl::m_float_volume_id, -1);
    EXPECT_FALSE(zorvControl::m_coregister_ok);
    EXPECT_FALSE(zorvControl::m_state_load_reg_parameters);
    EXPECT_EQ(zorvControl::m_lastFocus, -1);
    EXPECT_EQ(zorvControl::last_focus_cursor3D, -1);
    EXPECT_EQ(zorvControl::m_coordinated_matrices_last_change_render_3d_id, -1);
    // Of the flags checked here, this is the one that starts as true.
    EXPECT_TRUE(zorvControl::zip_finished);
    EXPECT_FALSE(zorvControl::m_status_paint);
    EXPECT_EQ(zorvControl::m_size_points, 0);
    EXPECT_EQ(zorvControl::depthMap3D, nullptr);
    EXPECT_TRUE(zorvControl::meshes.empty());
    EXPECT_EQ(zorvControl::m_progressLabel, "");
    EXPECT_EQ(zorvControl::m_progressFactor, 0.f);
}

TEST(zorvControlStart, MatricesAreIdentityAndQuaternionsTheIdentityRotation)
{
    const vmath::Matrix4<float> identity;
    // The list holds addresses, so the loop reads the shared matrices themselves without copying
    // them.
    for (const auto* m : {&zorvControl::m_registration_matrix, &zorvControl::m_registration_matrix_inv,
                          &zorvControl::m_new_registrationMatrix3D, &zorvControl::m_new_inv_registrationMatrix3D,
                          &zorvControl::m_new_registrationMatrix2D, &zorvControl::m_coordinated_rotationMatrix,
                          &zorvControl::m_coordinated_translationMatrix, &zorvControl::m_coordinated_scalationMatrix,
                          &zorvControl::mvpMesh, &zorvControl::model_mesh}) {
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(m->data[i], identity.data[i]) << "element " << i;
        // The loop above compares with a default-constructed matrix and would also pass if both
        // were all zero. These two literals show that the default really has a one on the diagonal
        // and a zero beside it.
        EXPECT_EQ(m->data[0], 1.f);
        EXPECT_EQ(m->data[1], 0.f);
    }
    for (const auto* q : {&zorvControl::m_coordinated_qrotation, &zorvControl::m_coordinated_temp_qrotation}) {
        // A real part of 1 with a zero vector part is the rotation by no angle.
        EXPECT_EQ(q->w, 1.f);
        EXPECT_EQ(q->v.x, 0.f);
        EXPECT_EQ(q->v.y, 0.f);
        EXPECT_EQ(q->v.z, 0.f);
    }
}

// One point in both systems: in runs from -1 to 1 across the cube, tex from 0 to 1 across the
// texture.
struct Conversion {
    float in;
    float tex;
};

TEST(zorvControlConversions, CubeAndTextureCoordinatesMapOntoEachOther)
{
    // To texture is (in + 1) / 2 and back is 2 * tex - 1. So -0.5 gives 0.25, and 0.25 gives -0.5
    // again. The ends and the centre are the other cases.
    const Conversion cases[] = {{-1.f, 0.f}, {0.f, 0.5f}, {1.f, 1.f}, {-0.5f, 0.25f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(zorvControl::toCoordTex(c.in), c.tex) << c.in;
        EXPECT_FLOAT_EQ(zorvControl::toCoordVert(c.tex), c.in) << c.tex;
    }
    // The vector overloads convert each component by itself. Three different values show up a
    // swapped or repeated component.
    const auto tex = zorvControl::toCoordTex(vmath::Vector3<float>(-1.f, 0.f, 1.f));
    EXPECT_FLOAT_EQ(tex.x, 0.f);
    EXPECT_FLOAT_EQ(tex.y, 0.5f);
    EXPECT_FLOAT_EQ(tex.z, 1.f);
    const auto vert = zorvControl::toCoordVert(vmath::Vector3<float>(0.f, 0.5f, 1.f));
    EXPECT_FLOAT_EQ(vert.x, -1.f);
    EXPECT_FLOAT_EQ(vert.y, 0.f);
    EXPECT_FLOAT_EQ(vert.z, 1.f);
}

TEST(zorvControlConversions, CursorFactorIsHalfTheRatioAboutTheCentre)
{
    // The result is (point / extent + 1) / 2. The centre gives 0.5 whatever the extent, and a
    // point at plus or minus the extent gives 1 or 0.
    EXPECT_FLOAT_EQ(zorvControl::cursorPointToCoordTexFactor(0.f, 3.f), 0.5f);
    EXPECT_FLOAT_EQ(zorvControl::cursorPointToCoordTexFactor(0.7f, 0.7f), 1.f);
    EXPECT_FLOAT_EQ(zorvControl::cursorPointToCoordTexFactor(-0.7f, 0.7f), 0.f);
    // Each component is divided by its own extent: the last is -0.25 / 0.5 = -0.5, which becomes
    // 0.25.
    const auto v = zorvControl::cursorPointToCoordTexFactor(vmath::Vector3<float>(0.f, 1.f, -0.25f),
                                                            vmath::Vector3<float>(2.f, 1.f, 0.5f));
    EXPECT_FLOAT_EQ(v.x, 0.5f);
    EXPECT_FLOAT_EQ(v.y, 1.f);
    EXPECT_FLOAT_EQ(v.z, 0.25f);
}

TEST(zorvControlConversions, DecimalText)
{
    EXPECT_EQ(zorvControl::toString(-12), "-12");
    EXPECT_EQ(zorvControl::toString(0), "0");
    // The largest value of a 32-bit int, to show that no digit is lost.
    EXPECT_EQ(zorvControl::toString(2147483647), "2147483647");
}

TEST(zorvControlCoregistration, RolesHoldOnlyWhileACoregistrationIsInPlace)
{
    // The cases below overwrite the shared ids and flag, so their values are kept here and put
    // back at the end.
    const short reference = zorvControl::m_ref_volume_id;
    const short floating = zorvControl::m_float_volume_id;
    const bool registered = zorvControl::m_coregister_ok;
    struct Case {
        bool registered;
        short referenceId;
        short floatingId;
        int asked;
        bool isReference;
        bool isFloating;
    };
    // In the first case volume 1 is recorded as floating and still has no role, because the flag
    // is off. In the last, the id asked for equals both recorded ids and the flag is on, so
    // comparing ids alone would wrongly answer yes.
    const Case cases[] = {
        {false, 0, 1, 1, false, false}, // ids recorded, no co-registration yet
        {true, 0, 1, 0, true, false},   {true, 0, 1, 1, false, true},
        {true, 0, 1, 2, false, false},  {true, -1, -1, -1, false, false}, // "no volume" is nobody's role
    };
    for (const Case& c : cases) {
        zorvControl::m_coregister_ok = c.registered;
        zorvControl::m_ref_volume_id = c.referenceId;
        zorvControl::m_float_volume_id = c.floatingId;
        EXPECT_EQ(zorvControl::isCoregisteredReferenceVolume(c.asked), c.isReference) << c.asked;
        EXPECT_EQ(zorvControl::isCoregisteredFloatingVolume(c.asked), c.isFloating) << c.asked;
    }
    // The loop uses only non-fatal checks, so this is reached even after a failed case.
    zorvControl::m_ref_volume_id = reference;
    zorvControl::m_float_volume_id = floating;
    zorvControl::m_coregister_ok = registered;
}

// A refused registration must leave nothing that tells the views, the
// matrix file or the next registration that one took place.
TEST(zorvControlCoregistration, ForgettingGoesBackToTheStartValues)
{
    // A translation differs from the identity, so a matrix that the reset passes over is noticed.
    // The same goes for the other values set here: none of them is a start value.
    const vmath::Matrix4<float> shifted = vmath::Matrix4<float>::createTranslation(4.0f, -3.0f, 2.0f);
    zorvControl::m_ref_volume_id = 3;
    zorvControl::m_float_volume_id = 4;
    zorvControl::m_coregister_ok = true;
    zorvControl::m_state_load_reg_parameters = true;
    for (auto* m : {&zorvControl::m_registration_matrix, &zorvControl::m_registration_matrix_inv,
                    &zorvControl::m_new_registrationMatrix3D, &zorvControl::m_new_inv_registrationMatrix3D,
                    &zorvControl::m_new_registrationMatrix2D}) {
        *m = shifted;
    }
    // By reference, so that the array itself is changed and not a copy of each element.
    for (float& scale : zorvControl::m_reg_ref_scale) {
        scale = 0.7f;
    }
    zorvControl::threshold_noise_ref = 120;
    zorvControl::threshold_noise_float = 80;

    zorvControl::forgetCoregistration();

    EXPECT_EQ(zorvControl::m_ref_volume_id, -1);
    EXPECT_EQ(zorvControl::m_float_volume_id, -1);
    EXPECT_FALSE(zorvControl::m_coregister_ok);
    EXPECT_FALSE(zorvControl::m_state_load_reg_parameters);
    for (const auto* m : {&zorvControl::m_registration_matrix, &zorvControl::m_registration_matrix_inv,
                          &zorvControl::m_new_registrationMatrix3D, &zorvControl::m_new_inv_registrationMatrix3D,
                          &zorvControl::m_new_registrationMatrix2D}) {
        // A default-constructed matrix is the identity, which is also the start value.
        EXPECT_EQ(*m, vmath::Matrix4<float>());
    }
    for (float scale : zorvControl::m_reg_ref_scale) {
        EXPECT_EQ(scale, 0.0f);
    }
    EXPECT_EQ(zorvControl::threshold_noise_ref, 0);
    EXPECT_EQ(zorvControl::threshold_noise_float, 0);
}

// What the progress timer shows of a load: its last step and fraction while
// it runs, and the whole fraction once it ended, however it ended, the last
// step kept.
TEST(zorvControlLoadProgress, ShowsTheLastStepAndTheEndOfEveryLoad)
{
    // Listening has to begin before the first step is published, since the steps reach the label
    // and the fraction only through this listener.
    zorvLoadProgress::listen(&zorvControl::loadProgress());
    zorvLoadProgress::publish("loading all files in current directory: /data", 0.0f);
    zorvLoadProgress::publish("/data/s1.dcm", 0.5f);
    EXPECT_EQ(zorvControl::m_progressLabel, "/data/s1.dcm");
    EXPECT_EQ(zorvControl::m_progressFactor, 0.5f);
    // Ending publishes no step of its own: the fraction goes from 0.5 to 1 and the label stays at
    // the last file.
    zorvLoadProgress::end();
    EXPECT_EQ(zorvControl::m_progressLabel, "/data/s1.dcm");
    EXPECT_EQ(zorvControl::m_progressFactor, 1.0f);
    // With the listener taken away, the next step must change nothing, so the fraction stays at 1
    // and does not drop to 0.25.
    zorvLoadProgress::listen(nullptr);
    zorvLoadProgress::publish("unheard", 0.25f);
    EXPECT_EQ(zorvControl::m_progressFactor, 1.0f);
    // Back to the start values, which another test of this process may check.
    zorvControl::m_progressLabel.clear();
    zorvControl::m_progressFactor = 0.f;
}

} // namespace
