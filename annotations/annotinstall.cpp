/*
 * Connects the annotation code to the model and the plan view through tables of callbacks.
 * annotations_install fills one table for keeping and saving help lines and another for picking
 * and drawing, hands each to its installer, then registers the dimension replay, the plan window
 * callbacks and the mode procedures. The drawing callbacks read the program settings at each call,
 * so a changed display flag counts from the next draw without a new install.
 */
#include "annotations/annotmodes.h"
#include "annotations/dimens.h"
#include "planview/draw/devdraw.h"
#include "planview/hooks/plotstate.h"
#include "annotations/helplines.h"
#include "annotations/planrec.h"
#include "annotations/planwindow.h"
#include "planview/hooks/viewhooks.h"
#include "model/planview_hooks.h"
#include "planview/hooks/annothooks.h"
#include "model/annotation_hooks.h"
#include "model/settings.h"

void annotations_install()
{
    ANNOTATION_STORE store;
    store.free_points = free_helplinepnts;
    store.rebuild_points = rebuild_helplinepnts;
    store.exist = helplines_exist;
    store.free_list = free_helplist;
    store.write = write_helplist;
    store.read = readin_helplist;
    store.remove = delete_helplist;
    install_annotation_store(store);

    ANNOTATION_VIEW_HOOKS view;
    view.pick_helpline = pick_helpline;
    view.draw_helplines = [](HDC dc) {
        if (program_settings().draw_helplines == 1)
            draw_helplist(dc);
    };
    // Each kind gets its own pen immediately before it is drawn; a kind whose flag is not 1 is
    // skipped together with its pen change. The order puts arrows over dimensions and dimensions
    // over notes.
    view.draw_annotations = [](HDC dc) {
        const PROGRAM_SETTINGS& s = program_settings();
        if (s.show_notes == 1) {
            dev_pen(dc, DRAW_NOTE, 0, 0);
            draw_notes(dc);
        }
        if (s.show_dimensions == 1) {
            dev_pen(dc, DRAW_DIMENSION, 0, 0);
            draw_dimens(dc);
        }
        if (s.show_arrows == 1) {
            dev_pen(dc, DRAW_ARROW, 0, 0);
            draw_arrows(dc);
        }
    };
    // The plan image: its extents and drawing for the plan view; every
    // full redraw draws the background cache anew at the next quick one.
    view.plan_getextents = plan_getextents;
    view.draw_planimage = [](HDC dc) {
        planbackground_setdirty();
        return draw_planunderlay(dc);
    };
    view.paint_planbackground = paint_planbackground;
    view.paint_planpicture = paint_planpicture;
    install_annotation_view_hooks(view);
    install_dimen_replay();
    // Its window follows the modes' mouse moves and is disabled around
    // modal dialogs.
    view_hooks().update_planwindow = [](double x, double y) { update_planwindow(x, y); };
    install_planwindow_enable(planwindow_enable);
    install_annotation_draw(draw_dimen_rec);
    install_annotation_modes();
}
