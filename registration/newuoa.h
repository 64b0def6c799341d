#ifndef ZORV_REGISTRATION_NEWUOA_H
#define ZORV_REGISTRATION_NEWUOA_H

// Unconstrained minimisation without derivatives by Powell's NEWUOA method
// (M.J.D. Powell, "The NEWUOA software for unconstrained optimization without
// derivatives", DAMTP 2004/NA05). The routines follow the published
// subroutines step for step, with their tests and constants; the arrays keep
// the published column-major layout and are addressed from 1 through the
// macros below, so that every line can be checked against the method.
//
// Particulars of this version: npt is always 2n + 1; the workspace is one
// zero-filled array owned by the call; the limit counts every evaluation, the
// initial ones included, and the routine stops before an evaluation that
// would pass it; nothing is printed; the final point is the best one found
// unless the last value computed is lower (or either is not a number).

#include <algorithm>
#include <cmath>
#include <vector>

#define NEWUOA_V(a, i) (a)[(i)-1]
#define NEWUOA_M(a, ld, i, j) (a)[((i)-1) + ((j)-1) * (ld)]

namespace newuoa_detail {

// Published BIGLAG: a step of length delta from xopt that gives a large
// modulus to the knew-th Lagrange function; sets d and alpha.
template <class Real>
void biglag(int n, int npt, const Real* xopt, const Real* xpt, const Real* bmat, const Real* zmat, int idz, int ndim,
            int knew, Real delta, Real* d, Real& alpha, Real* hcol, Real* gc, Real* gd, Real* s, Real* w)
{
#define XOPT(i) NEWUOA_V(xopt, i)
#define XPT(k, j) NEWUOA_M(xpt, npt, k, j)
#define BMAT(i, j) NEWUOA_M(bmat, ndim, i, j)
#define ZMAT(k, j) NEWUOA_M(zmat, npt, k, j)
#define D(i) NEWUOA_V(d, i)
#define HCOL(i) NEWUOA_V(hcol, i)
#define GC(i) NEWUOA_V(gc, i)
#define GD(i) NEWUOA_V(gd, i)
#define S(i) NEWUOA_V(s, i)
#define W(i) NEWUOA_V(w, i)
    const Real half = 0.5, one = 1.0, zero = 0.0;
    const Real twopi = 8.0 * std::atan(one);
    const Real delsq = delta * delta;
    const int nptm = npt - n - 1;
    Real temp, sum, dd, gg, sp, dhd, scale, tau, ss, denom;
    Real cf1, cf2, cf3, cf4, cf5, taubeg, taumax, tauold, angle, cth, sth, step;
    Real tempa = zero, tempb = zero;
    int iterc, isave, iu;

    // The first npt components of hcol: the leading elements of the knew-th
    // column of H.
    iterc = 0;
    for (int k = 1; k <= npt; ++k)
        HCOL(k) = zero;
    for (int j = 1; j <= nptm; ++j) {
        temp = ZMAT(knew, j);
        if (j < idz)
            temp = -temp;
        for (int k = 1; k <= npt; ++k)
            HCOL(k) = HCOL(k) + temp * ZMAT(k, j);
    }
    alpha = HCOL(knew);

    // The unscaled initial direction, the gradient of the Lagrange function
    // at xopt and the product of its second derivative matrix with d.
    dd = zero;
    for (int i = 1; i <= n; ++i) {
        D(i) = XPT(knew, i) - XOPT(i);
        GC(i) = BMAT(knew, i);
        GD(i) = zero;
        dd = dd + D(i) * D(i);
    }
    for (int k = 1; k <= npt; ++k) {
        temp = zero;
        sum = zero;
        for (int j = 1; j <= n; ++j) {
            temp = temp + XPT(k, j) * XOPT(j);
            sum = sum + XPT(k, j) * D(j);
        }
        temp = HCOL(k) * temp;
        sum = HCOL(k) * sum;
        for (int i = 1; i <= n; ++i) {
            GC(i) = GC(i) + temp * XPT(k, i);
            GD(i) = GD(i) + sum * XPT(k, i);
        }
    }

    // Scale d and gd, with a sign change if required; s becomes another
    // vector of the initial two-dimensional subspace.
    gg = zero;
    sp = zero;
    dhd = zero;
    for (int i = 1; i <= n; ++i) {
        gg = gg + GC(i) * GC(i);
        sp = sp + D(i) * GC(i);
        dhd = dhd + D(i) * GD(i);
    }
    scale = delta / std::sqrt(dd);
    if (sp * dhd < zero)
        scale = -scale;
    temp = zero;
    if (sp * sp > 0.99 * dd * gg)
        temp = one;
    tau = scale * (std::fabs(sp) + half * scale * std::fabs(dhd));
    if (gg * delsq < 0.01 * tau * tau)
        temp = one;
    for (int i = 1; i <= n; ++i) {
        D(i) = scale * D(i);
        GD(i) = scale * GD(i);
        S(i) = GC(i) + temp * GD(i);
    }

    // Each iteration overwrites s by a vector of the required length and
    // direction; d and s nearly parallel end the search.
L80:
    iterc = iterc + 1;
    dd = zero;
    sp = zero;
    ss = zero;
    for (int i = 1; i <= n; ++i) {
        dd = dd + D(i) * D(i);
        sp = sp + D(i) * S(i);
        ss = ss + S(i) * S(i);
    }
    temp = dd * ss - sp * sp;
    if (temp <= 1.0e-8 * dd * ss)
        return;
    denom = std::sqrt(temp);
    for (int i = 1; i <= n; ++i) {
        S(i) = (dd * S(i) - sp * D(i)) / denom;
        W(i) = zero;
    }

    // The coefficients of the Lagrange function on the circle.
    for (int k = 1; k <= npt; ++k) {
        sum = zero;
        for (int j = 1; j <= n; ++j)
            sum = sum + XPT(k, j) * S(j);
        sum = HCOL(k) * sum;
        for (int i = 1; i <= n; ++i)
            W(i) = W(i) + sum * XPT(k, i);
    }
    cf1 = zero;
    cf2 = zero;
    cf3 = zero;
    cf4 = zero;
    cf5 = zero;
    for (int i = 1; i <= n; ++i) {
        cf1 = cf1 + S(i) * W(i);
        cf2 = cf2 + D(i) * GC(i);
        cf3 = cf3 + S(i) * GC(i);
        cf4 = cf4 + D(i) * GD(i);
        cf5 = cf5 + S(i) * GD(i);
    }
    cf1 = half * cf1;
    cf4 = half * cf4 - cf1;

    // The angle that maximises the modulus of tau.
    taubeg = cf1 + cf2 + cf4;
    taumax = taubeg;
    tauold = taubeg;
    isave = 0;
    iu = 49;
    temp = twopi / static_cast<Real>(iu + 1);
    for (int i = 1; i <= iu; ++i) {
        angle = static_cast<Real>(i) * temp;
        cth = std::cos(angle);
        sth = std::sin(angle);
        tau = cf1 + (cf2 + cf4 * cth) * cth + (cf3 + cf5 * cth) * sth;
        if (std::fabs(tau) > std::fabs(taumax)) {
            taumax = tau;
            isave = i;
            tempa = tauold;
        } else if (i == isave + 1) {
            tempb = tau;
        }
        tauold = tau;
    }
    if (isave == 0)
        tempa = tau;
    if (isave == iu)
        tempb = taubeg;
    step = zero;
    if (tempa != tempb) {
        tempa = tempa - taumax;
        tempb = tempb - taumax;
        step = half * (tempa - tempb) / (tempa + tempb);
    }
    angle = temp * (static_cast<Real>(isave) + step);

    // The new d and gd, then the convergence test.
    cth = std::cos(angle);
    sth = std::sin(angle);
    tau = cf1 + (cf2 + cf4 * cth) * cth + (cf3 + cf5 * cth) * sth;
    for (int i = 1; i <= n; ++i) {
        D(i) = cth * D(i) + sth * S(i);
        GD(i) = cth * GD(i) + sth * W(i);
        S(i) = GC(i) + GD(i);
    }
    if (std::fabs(tau) <= 1.1 * std::fabs(taubeg))
        return;
    if (iterc < n)
        goto L80;
#undef XOPT
#undef XPT
#undef BMAT
#undef ZMAT
#undef D
#undef HCOL
#undef GC
#undef GD
#undef S
#undef W
}

// Published UPDATE: revises bmat, zmat and idz when the knew-th
// interpolation point is replaced.
template <class Real>
void update(int n, int npt, Real* bmat, Real* zmat, int& idz, int ndim, Real* vlag, Real beta, int knew, Real* w)
{
#define BMAT(i, j) NEWUOA_M(bmat, ndim, i, j)
#define ZMAT(k, j) NEWUOA_M(zmat, npt, k, j)
#define VLAG(i) NEWUOA_V(vlag, i)
#define W(i) NEWUOA_V(w, i)
    const Real one = 1.0, zero = 0.0;
    const int nptm = npt - n - 1;
    Real temp, tempa, tempb = zero, alpha, tau, tausq, denom, scala, scalb;
    int jl, ja, jb, iflag;

    // Rotations that put zeros in the knew-th row of zmat.
    jl = 1;
    for (int j = 2; j <= nptm; ++j) {
        if (j == idz) {
            jl = idz;
        } else if (ZMAT(knew, j) != zero) {
            temp = std::sqrt(ZMAT(knew, jl) * ZMAT(knew, jl) + ZMAT(knew, j) * ZMAT(knew, j));
            tempa = ZMAT(knew, jl) / temp;
            tempb = ZMAT(knew, j) / temp;
            for (int i = 1; i <= npt; ++i) {
                temp = tempa * ZMAT(i, jl) + tempb * ZMAT(i, j);
                ZMAT(i, j) = tempa * ZMAT(i, j) - tempb * ZMAT(i, jl);
                ZMAT(i, jl) = temp;
            }
            ZMAT(knew, j) = zero;
        }
    }

    // The first npt components of the knew-th column of HLAG go to w; the
    // parameters of the updating formula.
    tempa = ZMAT(knew, 1);
    if (idz >= 2)
        tempa = -tempa;
    if (jl > 1)
        tempb = ZMAT(knew, jl);
    for (int i = 1; i <= npt; ++i) {
        W(i) = tempa * ZMAT(i, 1);
        if (jl > 1)
            W(i) = W(i) + tempb * ZMAT(i, jl);
    }
    alpha = W(knew);
    tau = VLAG(knew);
    tausq = tau * tau;
    denom = alpha * beta + tausq;
    VLAG(knew) = VLAG(knew) - one;

    // The update of zmat when the knew-th row of the new zmat has only one
    // nonzero element; iflag asks for an exchange of columns below.
    iflag = 0;
    if (jl == 1) {
        temp = std::sqrt(std::fabs(denom));
        tempb = tempa / temp;
        tempa = tau / temp;
        for (int i = 1; i <= npt; ++i)
            ZMAT(i, 1) = tempa * ZMAT(i, 1) - tempb * VLAG(i);
        if (idz == 1 && temp < zero)
            idz = 2;
        if (idz >= 2 && temp >= zero)
            iflag = 1;
    } else {
        // The alternative case.
        ja = 1;
        if (beta >= zero)
            ja = jl;
        jb = jl + 1 - ja;
        temp = ZMAT(knew, jb) / denom;
        tempa = temp * beta;
        tempb = temp * tau;
        temp = ZMAT(knew, ja);
        scala = one / std::sqrt(std::fabs(beta) * temp * temp + tausq);
        scalb = scala * std::sqrt(std::fabs(denom));
        for (int i = 1; i <= npt; ++i) {
            ZMAT(i, ja) = scala * (tau * ZMAT(i, ja) - temp * VLAG(i));
            ZMAT(i, jb) = scalb * (ZMAT(i, jb) - tempa * W(i) - tempb * VLAG(i));
        }
        if (denom <= zero) {
            if (beta < zero)
                idz = idz + 1;
            if (beta >= zero)
                iflag = 1;
        }
    }

    // idz is reduced, and usually the first column of zmat exchanged with a
    // later one.
    if (iflag == 1) {
        idz = idz - 1;
        for (int i = 1; i <= npt; ++i) {
            temp = ZMAT(i, 1);
            ZMAT(i, 1) = ZMAT(i, idz);
            ZMAT(i, idz) = temp;
        }
    }

    // Finally the update of bmat.
    for (int j = 1; j <= n; ++j) {
        const int jp = npt + j;
        W(jp) = BMAT(knew, j);
        tempa = (alpha * VLAG(jp) - tau * W(jp)) / denom;
        tempb = (-beta * W(jp) - tau * VLAG(jp)) / denom;
        for (int i = 1; i <= jp; ++i) {
            BMAT(i, j) = BMAT(i, j) + tempa * VLAG(i) + tempb * W(i);
            if (i > npt)
                BMAT(jp, i - npt) = BMAT(i, j);
        }
    }
#undef BMAT
#undef ZMAT
#undef VLAG
#undef W
}

} // namespace newuoa_detail

// Published TRSAPP: an approximate minimiser of the quadratic model within
// the trust region of radius *delta about xopt (truncated conjugate
// gradients, then the search along the boundary); sets step and *crvmin.
template <class Real>
int trsapp_(int n, int npt, const Real* xopt, const Real* xpt, const Real* gq, const Real* hq, const Real* pq,
            const Real* delta, Real* step, Real* d, Real* g, Real* hd, Real* hs, Real* crvmin)
{
#define XOPT(i) NEWUOA_V(xopt, i)
#define XPT(k, j) NEWUOA_M(xpt, npt, k, j)
#define GQ(i) NEWUOA_V(gq, i)
#define HQ(i) NEWUOA_V(hq, i)
#define PQ(i) NEWUOA_V(pq, i)
#define STEP(i) NEWUOA_V(step, i)
#define D(i) NEWUOA_V(d, i)
#define G(i) NEWUOA_V(g, i)
#define HD(i) NEWUOA_V(hd, i)
#define HS(i) NEWUOA_V(hs, i)
    const Real half = 0.5, zero = 0.0;
    const Real twopi = 8.0 * std::atan(static_cast<Real>(1.0));
    const Real delsq = *delta * *delta;
    int iterc = 0, itermax = n, itersw = itermax, isave, iu, ih;
    Real temp, qred = zero, dd = zero, ds = zero, ss = zero, gg = zero, ggbeg = zero, bstep = zero, dhd = zero;
    Real alpha, qadd, ggsav, sg = zero, shs = zero, sgk, angtest, tempa = zero, tempb = zero;
    Real dg, dhs, cf, qbeg, qsav, qmin, qnew = zero, angle, cth, sth, reduc, ratio;

    for (int i = 1; i <= n; ++i)
        D(i) = XOPT(i);
    goto L170;

    // The first line search.
L20:
    qred = zero;
    dd = zero;
    for (int i = 1; i <= n; ++i) {
        STEP(i) = zero;
        HS(i) = zero;
        G(i) = GQ(i) + HD(i);
        D(i) = -G(i);
        dd = dd + D(i) * D(i);
    }
    *crvmin = zero;
    if (dd == zero)
        goto L160;
    ds = zero;
    ss = zero;
    gg = dd;
    ggbeg = gg;

    // The step to the trust region boundary and the product hd.
L40:
    iterc = iterc + 1;
    temp = delsq - ss;
    bstep = temp / (ds + std::sqrt(ds * ds + dd * temp));
    goto L170;
L50:
    dhd = zero;
    for (int j = 1; j <= n; ++j)
        dhd = dhd + D(j) * HD(j);

    // crvmin and the step length alpha.
    alpha = bstep;
    if (dhd > zero) {
        temp = dhd / dd;
        if (iterc == 1)
            *crvmin = temp;
        *crvmin = std::min(*crvmin, temp);
        alpha = std::min(alpha, gg / dhd);
    }
    qadd = alpha * (gg - half * alpha * dhd);
    qred = qred + qadd;

    // step and hs.
    ggsav = gg;
    gg = zero;
    for (int i = 1; i <= n; ++i) {
        STEP(i) = STEP(i) + alpha * D(i);
        HS(i) = HS(i) + alpha * HD(i);
        gg = gg + (G(i) + HS(i)) * (G(i) + HS(i));
    }

    // Another conjugate direction iteration if required.
    if (alpha < bstep) {
        if (qadd <= 0.01 * qred)
            goto L160;
        if (gg <= 1.0e-4 * ggbeg)
            goto L160;
        if (iterc == itermax)
            goto L160;
        temp = gg / ggsav;
        dd = zero;
        ds = zero;
        ss = zero;
        for (int i = 1; i <= n; ++i) {
            D(i) = temp * D(i) - G(i) - HS(i);
            dd = dd + D(i) * D(i);
            ds = ds + D(i) * STEP(i);
            ss = ss + STEP(i) * STEP(i);
        }
        if (ds <= zero)
            goto L160;
        if (ss < delsq)
            goto L40;
    }
    *crvmin = zero;
    itersw = iterc;

    // Whether an alternative iteration is required.
L90:
    if (gg <= 1.0e-4 * ggbeg)
        goto L160;
    sg = zero;
    shs = zero;
    for (int i = 1; i <= n; ++i) {
        sg = sg + STEP(i) * G(i);
        shs = shs + STEP(i) * HS(i);
    }
    sgk = sg + shs;
    angtest = sgk / std::sqrt(gg * delsq);
    if (angtest <= -0.99)
        goto L160;

    // The alternative iteration: d, hd and some scalar products.
    iterc = iterc + 1;
    temp = std::sqrt(delsq * gg - sgk * sgk);
    tempa = delsq / temp;
    tempb = sgk / temp;
    for (int i = 1; i <= n; ++i)
        D(i) = tempa * (G(i) + HS(i)) - tempb * STEP(i);
    goto L170;
L120:
    dg = zero;
    dhd = zero;
    dhs = zero;
    for (int i = 1; i <= n; ++i) {
        dg = dg + D(i) * G(i);
        dhd = dhd + HD(i) * D(i);
        dhs = dhs + HD(i) * STEP(i);
    }

    // The angle that minimises Q.
    cf = half * (shs - dhd);
    qbeg = sg + cf;
    qsav = qbeg;
    qmin = qbeg;
    isave = 0;
    iu = 49;
    temp = twopi / static_cast<Real>(iu + 1);
    for (int i = 1; i <= iu; ++i) {
        angle = static_cast<Real>(i) * temp;
        cth = std::cos(angle);
        sth = std::sin(angle);
        qnew = (sg + cf * cth) * cth + (dg + dhs * cth) * sth;
        if (qnew < qmin) {
            qmin = qnew;
            isave = i;
            tempa = qsav;
        } else if (i == isave + 1) {
            tempb = qnew;
        }
        qsav = qnew;
    }
    if (isave == 0)
        tempa = qnew;
    if (isave == iu)
        tempb = qbeg;
    angle = zero;
    if (tempa != tempb) {
        tempa = tempa - qmin;
        tempb = tempb - qmin;
        angle = half * (tempa - tempb) / (tempa + tempb);
    }
    angle = temp * (static_cast<Real>(isave) + angle);

    // The new step and hs, then the convergence test.
    cth = std::cos(angle);
    sth = std::sin(angle);
    reduc = qbeg - (sg + cf * cth) * cth - (dg + dhs * cth) * sth;
    gg = zero;
    for (int i = 1; i <= n; ++i) {
        STEP(i) = cth * STEP(i) + sth * D(i);
        HS(i) = cth * HS(i) + sth * HD(i);
        gg = gg + (G(i) + HS(i)) * (G(i) + HS(i));
    }
    qred = qred + reduc;
    ratio = reduc / qred;
    if (iterc < itermax && ratio > 0.01)
        goto L90;
L160:
    return 0;

    // hd = the second derivative matrix of Q times d; the three callers
    // are told apart by iterc.
L170:
    for (int i = 1; i <= n; ++i)
        HD(i) = zero;
    for (int k = 1; k <= npt; ++k) {
        temp = zero;
        for (int j = 1; j <= n; ++j)
            temp = temp + XPT(k, j) * D(j);
        temp = temp * PQ(k);
        for (int i = 1; i <= n; ++i)
            HD(i) = HD(i) + temp * XPT(k, i);
    }
    ih = 0;
    for (int j = 1; j <= n; ++j) {
        for (int i = 1; i <= j; ++i) {
            ih = ih + 1;
            if (i < j)
                HD(j) = HD(j) + HQ(ih) * D(i);
            HD(i) = HD(i) + HQ(ih) * D(j);
        }
    }
    if (iterc == 0)
        goto L20;
    if (iterc <= itersw)
        goto L50;
    goto L120;
#undef XOPT
#undef XPT
#undef GQ
#undef HQ
#undef PQ
#undef STEP
#undef D
#undef G
#undef HD
#undef HS
}

// Published BIGDEN: replaces the model step d by one that gives the updating
// formula a denominator of large modulus; sets w, vlag and *beta for it.
template <class Real>
int bigden_(int n, int npt, const Real* xopt, const Real* xpt, const Real* bmat, const Real* zmat, const int* idz,
            const int* ndim, const int* kopt, const int* knew, Real* d, Real* w, Real* vlag, Real* beta, Real* s,
            Real* wvec, Real* prod)
{
    const int nd = *ndim;
#define XOPT(i) NEWUOA_V(xopt, i)
#define XPT(k, j) NEWUOA_M(xpt, npt, k, j)
#define BMAT(i, j) NEWUOA_M(bmat, nd, i, j)
#define ZMAT(k, j) NEWUOA_M(zmat, npt, k, j)
#define D(i) NEWUOA_V(d, i)
#define W(i) NEWUOA_V(w, i)
#define VLAG(i) NEWUOA_V(vlag, i)
#define S(i) NEWUOA_V(s, i)
#define WVEC(i, j) NEWUOA_M(wvec, nd, i, j)
#define PROD(i, j) NEWUOA_M(prod, nd, i, j)
#define DEN(i) den[(i)-1]
#define DENEX(i) denex[(i)-1]
#define PAR(i) par[(i)-1]
    const Real half = 0.5, one = 1.0, quart = 0.25, two = 2.0, zero = 0.0;
    const Real twopi = 8.0 * std::atan(one);
    const int nptm = npt - n - 1;
    const int kn = *knew;
    Real den[9], denex[9], par[9];
    Real temp, alpha, dd, ds, ss, xoptsq, dtest, dstemp, sstemp, diff, ssden, densav, xoptd, xopts;
    Real tempa = zero, tempb = zero, tempc, sum, sumold, denold, denmax, angle, step, tau;
    int ksav, iterc, nw, isave, iu;

    // The first npt elements of the knew-th column of H go to w(n+1) to
    // w(n+npt).
    for (int k = 1; k <= npt; ++k)
        W(n + k) = zero;
    for (int j = 1; j <= nptm; ++j) {
        temp = ZMAT(kn, j);
        if (j < *idz)
            temp = -temp;
        for (int k = 1; k <= npt; ++k)
            W(n + k) = W(n + k) + temp * ZMAT(k, j);
    }
    alpha = W(n + kn);

    // The initial d comes from the last call of biglag; s is usually the
    // direction from xopt to xknew, but another interpolation point may be
    // chosen so that s is not nearly parallel to d.
    dd = zero;
    ds = zero;
    ss = zero;
    xoptsq = zero;
    for (int i = 1; i <= n; ++i) {
        dd = dd + D(i) * D(i);
        S(i) = XPT(kn, i) - XOPT(i);
        ds = ds + D(i) * S(i);
        ss = ss + S(i) * S(i);
        xoptsq = xoptsq + XOPT(i) * XOPT(i);
    }
    if (ds * ds > 0.99 * dd * ss) {
        ksav = kn;
        dtest = ds * ds / ss;
        for (int k = 1; k <= npt; ++k) {
            if (k != *kopt) {
                dstemp = zero;
                sstemp = zero;
                for (int i = 1; i <= n; ++i) {
                    diff = XPT(k, i) - XOPT(i);
                    dstemp = dstemp + D(i) * diff;
                    sstemp = sstemp + diff * diff;
                }
                if (dstemp * dstemp / sstemp < dtest) {
                    ksav = k;
                    dtest = dstemp * dstemp / sstemp;
                    ds = dstemp;
                    ss = sstemp;
                }
            }
        }
        for (int i = 1; i <= n; ++i)
            S(i) = XPT(ksav, i) - XOPT(i);
    }
    ssden = dd * ss - ds * ds;
    iterc = 0;
    densav = zero;

    // Each iteration overwrites s by a vector of the required length and
    // direction.
L70:
    iterc = iterc + 1;
    temp = one / std::sqrt(ssden);
    xoptd = zero;
    xopts = zero;
    for (int i = 1; i <= n; ++i) {
        S(i) = temp * (dd * S(i) - ds * D(i));
        xoptd = xoptd + XOPT(i) * D(i);
        xopts = xopts + XOPT(i) * S(i);
    }

    // The coefficients of the first two terms of beta.
    tempa = half * xoptd * xoptd;
    tempb = half * xopts * xopts;
    DEN(1) = dd * (xoptsq + half * dd) + tempa + tempb;
    DEN(2) = two * xoptd * dd;
    DEN(3) = two * xopts * dd;
    DEN(4) = tempa - tempb;
    DEN(5) = xoptd * xopts;
    for (int i = 6; i <= 9; ++i)
        DEN(i) = zero;

    // The coefficients of Wcheck in wvec.
    for (int k = 1; k <= npt; ++k) {
        tempa = zero;
        tempb = zero;
        tempc = zero;
        for (int i = 1; i <= n; ++i) {
            tempa = tempa + XPT(k, i) * D(i);
            tempb = tempb + XPT(k, i) * S(i);
            tempc = tempc + XPT(k, i) * XOPT(i);
        }
        WVEC(k, 1) = quart * (tempa * tempa + tempb * tempb);
        WVEC(k, 2) = tempa * tempc;
        WVEC(k, 3) = tempb * tempc;
        WVEC(k, 4) = quart * (tempa * tempa - tempb * tempb);
        WVEC(k, 5) = half * tempa * tempb;
    }
    for (int i = 1; i <= n; ++i) {
        const int ip = i + npt;
        WVEC(ip, 1) = zero;
        WVEC(ip, 2) = D(i);
        WVEC(ip, 3) = S(i);
        WVEC(ip, 4) = zero;
        WVEC(ip, 5) = zero;
    }

    // The coefficients of THETA times Wcheck in prod.
    for (int jc = 1; jc <= 5; ++jc) {
        nw = npt;
        if (jc == 2 || jc == 3)
            nw = nd;
        for (int k = 1; k <= npt; ++k)
            PROD(k, jc) = zero;
        for (int j = 1; j <= nptm; ++j) {
            sum = zero;
            for (int k = 1; k <= npt; ++k)
                sum = sum + ZMAT(k, j) * WVEC(k, jc);
            if (j < *idz)
                sum = -sum;
            for (int k = 1; k <= npt; ++k)
                PROD(k, jc) = PROD(k, jc) + sum * ZMAT(k, j);
        }
        if (nw == nd) {
            for (int k = 1; k <= npt; ++k) {
                sum = zero;
                for (int j = 1; j <= n; ++j)
                    sum = sum + BMAT(k, j) * WVEC(npt + j, jc);
                PROD(k, jc) = PROD(k, jc) + sum;
            }
        }
        for (int j = 1; j <= n; ++j) {
            sum = zero;
            for (int i = 1; i <= nw; ++i)
                sum = sum + BMAT(i, j) * WVEC(i, jc);
            PROD(npt + j, jc) = sum;
        }
    }

    // The part of beta that depends on THETA.
    for (int k = 1; k <= nd; ++k) {
        sum = zero;
        for (int i = 1; i <= 5; ++i) {
            PAR(i) = half * PROD(k, i) * WVEC(k, i);
            sum = sum + PAR(i);
        }
        DEN(1) = DEN(1) - PAR(1) - sum;
        tempa = PROD(k, 1) * WVEC(k, 2) + PROD(k, 2) * WVEC(k, 1);
        tempb = PROD(k, 2) * WVEC(k, 4) + PROD(k, 4) * WVEC(k, 2);
        tempc = PROD(k, 3) * WVEC(k, 5) + PROD(k, 5) * WVEC(k, 3);
        DEN(2) = DEN(2) - tempa - half * (tempb + tempc);
        DEN(6) = DEN(6) - half * (tempb - tempc);
        tempa = PROD(k, 1) * WVEC(k, 3) + PROD(k, 3) * WVEC(k, 1);
        tempb = PROD(k, 2) * WVEC(k, 5) + PROD(k, 5) * WVEC(k, 2);
        tempc = PROD(k, 3) * WVEC(k, 4) + PROD(k, 4) * WVEC(k, 3);
        DEN(3) = DEN(3) - tempa - half * (tempb - tempc);
        DEN(7) = DEN(7) - half * (tempb + tempc);
        tempa = PROD(k, 1) * WVEC(k, 4) + PROD(k, 4) * WVEC(k, 1);
        DEN(4) = DEN(4) - tempa - PAR(2) + PAR(3);
        tempa = PROD(k, 1) * WVEC(k, 5) + PROD(k, 5) * WVEC(k, 1);
        tempb = PROD(k, 2) * WVEC(k, 3) + PROD(k, 3) * WVEC(k, 2);
        DEN(5) = DEN(5) - tempa - half * tempb;
        DEN(8) = DEN(8) - PAR(4) + PAR(5);
        tempa = PROD(k, 4) * WVEC(k, 5) + PROD(k, 5) * WVEC(k, 4);
        DEN(9) = DEN(9) - half * tempa;
    }

    // denex: all the coefficients of DENOM.
    sum = zero;
    for (int i = 1; i <= 5; ++i) {
        PAR(i) = half * PROD(kn, i) * PROD(kn, i);
        sum = sum + PAR(i);
    }
    DENEX(1) = alpha * DEN(1) + PAR(1) + sum;
    tempa = two * PROD(kn, 1) * PROD(kn, 2);
    tempb = PROD(kn, 2) * PROD(kn, 4);
    tempc = PROD(kn, 3) * PROD(kn, 5);
    DENEX(2) = alpha * DEN(2) + tempa + tempb + tempc;
    DENEX(6) = alpha * DEN(6) + tempb - tempc;
    tempa = two * PROD(kn, 1) * PROD(kn, 3);
    tempb = PROD(kn, 2) * PROD(kn, 5);
    tempc = PROD(kn, 3) * PROD(kn, 4);
    DENEX(3) = alpha * DEN(3) + tempa + tempb - tempc;
    DENEX(7) = alpha * DEN(7) + tempb + tempc;
    tempa = two * PROD(kn, 1) * PROD(kn, 4);
    DENEX(4) = alpha * DEN(4) + tempa + PAR(2) - PAR(3);
    tempa = two * PROD(kn, 1) * PROD(kn, 5);
    DENEX(5) = alpha * DEN(5) + tempa + PROD(kn, 2) * PROD(kn, 3);
    DENEX(8) = alpha * DEN(8) + PAR(4) - PAR(5);
    DENEX(9) = alpha * DEN(9) + PROD(kn, 4) * PROD(kn, 5);

    // The angle that maximises the modulus of DENOM.
    sum = DENEX(1) + DENEX(2) + DENEX(4) + DENEX(6) + DENEX(8);
    denold = sum;
    denmax = sum;
    isave = 0;
    iu = 49;
    temp = twopi / static_cast<Real>(iu + 1);
    PAR(1) = one;
    for (int i = 1; i <= iu; ++i) {
        angle = static_cast<Real>(i) * temp;
        PAR(2) = std::cos(angle);
        PAR(3) = std::sin(angle);
        for (int j = 4; j <= 8; j += 2) {
            PAR(j) = PAR(2) * PAR(j - 2) - PAR(3) * PAR(j - 1);
            PAR(j + 1) = PAR(2) * PAR(j - 1) + PAR(3) * PAR(j - 2);
        }
        sumold = sum;
        sum = zero;
        for (int j = 1; j <= 9; ++j)
            sum = sum + DENEX(j) * PAR(j);
        if (std::fabs(sum) > std::fabs(denmax)) {
            denmax = sum;
            isave = i;
            tempa = sumold;
        } else if (i == isave + 1) {
            tempb = sum;
        }
    }
    if (isave == 0)
        tempa = sum;
    if (isave == iu)
        tempb = denold;
    step = zero;
    if (tempa != tempb) {
        tempa = tempa - denmax;
        tempb = tempb - denmax;
        step = half * (tempa - tempb) / (tempa + tempb);
    }
    angle = temp * (static_cast<Real>(isave) + step);

    // The new parameters of the denominator, the new vlag and the new d;
    // then the convergence test.
    PAR(2) = std::cos(angle);
    PAR(3) = std::sin(angle);
    for (int j = 4; j <= 8; j += 2) {
        PAR(j) = PAR(2) * PAR(j - 2) - PAR(3) * PAR(j - 1);
        PAR(j + 1) = PAR(2) * PAR(j - 1) + PAR(3) * PAR(j - 2);
    }
    *beta = zero;
    denmax = zero;
    for (int j = 1; j <= 9; ++j) {
        *beta = *beta + DEN(j) * PAR(j);
        denmax = denmax + DENEX(j) * PAR(j);
    }
    for (int k = 1; k <= nd; ++k) {
        VLAG(k) = zero;
        for (int j = 1; j <= 5; ++j)
            VLAG(k) = VLAG(k) + PROD(k, j) * PAR(j);
    }
    tau = VLAG(kn);
    dd = zero;
    tempa = zero;
    tempb = zero;
    for (int i = 1; i <= n; ++i) {
        D(i) = PAR(2) * D(i) + PAR(3) * S(i);
        W(i) = XOPT(i) + D(i);
        dd = dd + D(i) * D(i);
        tempa = tempa + D(i) * W(i);
        tempb = tempb + W(i) * W(i);
    }
    if (iterc >= n)
        goto L340;
    if (iterc > 1)
        densav = std::max(densav, denold);
    if (std::fabs(denmax) <= 1.1 * std::fabs(densav))
        goto L340;
    densav = denmax;

    // s becomes half the gradient of the denominator with respect to d;
    // then the next iteration.
    for (int i = 1; i <= n; ++i) {
        temp = tempa * XOPT(i) + tempb * D(i) - VLAG(npt + i);
        S(i) = tau * BMAT(kn, i) + alpha * temp;
    }
    for (int k = 1; k <= npt; ++k) {
        sum = zero;
        for (int j = 1; j <= n; ++j)
            sum = sum + XPT(k, j) * W(j);
        temp = (tau * W(n + k) - alpha * VLAG(k)) * sum;
        for (int i = 1; i <= n; ++i)
            S(i) = S(i) + temp * XPT(k, i);
    }
    ss = zero;
    ds = zero;
    for (int i = 1; i <= n; ++i) {
        ss = ss + S(i) * S(i);
        ds = ds + D(i) * S(i);
    }
    ssden = dd * ss - ds * ds;
    if (ssden >= 1.0e-8 * dd * ss)
        goto L70;

    // w before the return.
L340:
    for (int k = 1; k <= nd; ++k) {
        W(k) = zero;
        for (int j = 1; j <= 5; ++j)
            W(k) = W(k) + WVEC(k, j) * PAR(j);
    }
    VLAG(*kopt) = VLAG(*kopt) + one;
    return 0;
#undef XOPT
#undef XPT
#undef BMAT
#undef ZMAT
#undef D
#undef W
#undef VLAG
#undef S
#undef WVEC
#undef PROD
#undef DEN
#undef DENEX
#undef PAR
}

// Minimises objective(n, x) from the start point x, with trust-region radii
// from rhobeg down to rhoend and at most max(maxfun, 1) evaluations. x holds
// the result point on return and the value there is returned; n below 1
// returns 1 at once. An exception from the objective passes out unchanged,
// with x at the point of the interrupted evaluation.
template <class Real, class Func>
Real min_newuoa(int n, Real* x, Func& objective, Real rhobeg, Real rhoend, int maxfun)
{
    const int npt = 2 * n + 1;
    if (npt < n + 2 || npt > ((n + 2) * (n + 1)) / 2)
        return 1.0;

    const int np = n + 1;
    const int nh = (n * np) / 2;
    const int nptm = npt - np;
    const int ndim = npt + n;
    std::vector<Real> workspace((npt + 13) * (npt + n) + 3 * n * (n + 3) / 2 + 11, Real(0));
    Real* const base = workspace.data();
    // The published partition of the working array; each pointer addresses
    // the first element of its part.
    const int ixb = 1;
    const int ixo = ixb + n;
    const int ixn = ixo + n;
    const int ixp = ixn + n;
    const int ifv = ixp + n * npt;
    const int igq = ifv + npt;
    const int ihq = igq + n;
    const int ipq = ihq + nh;
    const int ibmat = ipq + npt;
    const int izmat = ibmat + ndim * n;
    const int id = izmat + npt * nptm;
    const int ivl = id + n;
    const int iw = ivl + ndim;
    Real* const xbase = base + ixb - 1;
    Real* const xopt = base + ixo - 1;
    Real* const xnew = base + ixn - 1;
    Real* const xpt = base + ixp - 1;
    Real* const fval = base + ifv - 1;
    Real* const gq = base + igq - 1;
    Real* const hq = base + ihq - 1;
    Real* const pq = base + ipq - 1;
    Real* const bmat = base + ibmat - 1;
    Real* const zmat = base + izmat - 1;
    Real* const d = base + id - 1;
    Real* const vlag = base + ivl - 1;
    Real* const w = base + iw - 1;

#define X(i) NEWUOA_V(x, i)
#define XBASE(i) NEWUOA_V(xbase, i)
#define XOPT(i) NEWUOA_V(xopt, i)
#define XNEW(i) NEWUOA_V(xnew, i)
#define XPT(k, j) NEWUOA_M(xpt, npt, k, j)
#define FVAL(i) NEWUOA_V(fval, i)
#define GQ(i) NEWUOA_V(gq, i)
#define HQ(i) NEWUOA_V(hq, i)
#define PQ(i) NEWUOA_V(pq, i)
#define BMAT(i, j) NEWUOA_M(bmat, ndim, i, j)
#define ZMAT(k, j) NEWUOA_M(zmat, npt, k, j)
#define D(i) NEWUOA_V(d, i)
#define VLAG(i) NEWUOA_V(vlag, i)
#define W(i) NEWUOA_V(w, i)
    const Real half = 0.5, one = 1.0, tenth = 0.1, zero = 0.0;
    const int nftest = std::max(maxfun, 1);
    Real rhosq, recip, reciq, f = zero, fbeg = zero, fopt = zero, temp, rho = zero, delta = zero, diffa = zero;
    Real diffb = zero, diffc = zero, xoptsq = zero, dsq, dnorm = zero, ratio = zero, crvmin = zero, tempq, sum, sumz,
         dstep = zero, alpha = zero;
    Real suma, sumb, beta = zero, bsum, dx, vquad, diff = zero, fsave, detrat, hdiag, distsq, gqsq, gisq;
    Real xipt = zero, xjpt = zero;
    int nf, nfm, nfmm, itemp, ipt = 0, jpt = 0, kopt = 1, idz = 1, itest = 0, nfsav = 0, knew = 0, ih, ktemp, ksave;

    // The initial elements of xpt, bmat, hq, pq and zmat are zero; the
    // workspace starts zero-filled.
    for (int j = 1; j <= n; ++j)
        XBASE(j) = X(j);

    // The initialisation: nf becomes one more than the number of function
    // values so far; the displacement of the next initial point from xbase
    // is set in xpt(nf, .). The first 2n + 1 points are x0, then x0 +
    // rhobeg along each variable, then x0 - rhobeg along each.
    rhosq = rhobeg * rhobeg;
    recip = one / rhosq;
    reciq = std::sqrt(half) / rhosq;
    nf = 0;
L50:
    nfm = nf;
    nfmm = nf - n;
    nf = nf + 1;
    if (nfm <= 2 * n) {
        if (nfm >= 1 && nfm <= n) {
            XPT(nf, nfm) = rhobeg;
        } else if (nfm > n) {
            XPT(nf, nfmm) = -rhobeg;
        }
    } else {
        itemp = (nfmm - 1) / n;
        jpt = nfm - itemp * n - n;
        ipt = jpt + itemp;
        if (ipt > n) {
            itemp = jpt;
            jpt = ipt - n;
            ipt = itemp;
        }
        xipt = rhobeg;
        if (FVAL(ipt + np) < FVAL(ipt + 1))
            xipt = -xipt;
        xjpt = rhobeg;
        if (FVAL(jpt + np) < FVAL(jpt + 1))
            xjpt = -xjpt;
        XPT(nf, ipt) = xipt;
        XPT(nf, jpt) = xjpt;
    }
    goto L310;

L70:
    FVAL(nf) = f;
    if (nf == 1) {
        fbeg = f;
        fopt = f;
        kopt = 1;
    } else if (f < fopt) {
        fopt = f;
        kopt = nf;
    }

    // The nonzero initial elements of bmat and the quadratic model while nf
    // is at most 2n + 1.
    if (nfm <= 2 * n) {
        if (nfm >= 1 && nfm <= n) {
            GQ(nfm) = (f - fbeg) / rhobeg;
            if (npt < nf + n) {
                BMAT(1, nfm) = -one / rhobeg;
                BMAT(nf, nfm) = one / rhobeg;
                BMAT(npt + nfm, nfm) = -half * rhosq;
            }
        } else if (nfm > n) {
            BMAT(nf - n, nfmm) = half / rhobeg;
            BMAT(nf, nfmm) = -half / rhobeg;
            ZMAT(1, nfmm) = -reciq - reciq;
            ZMAT(nf - n, nfmm) = reciq;
            ZMAT(nf, nfmm) = reciq;
            ih = (nfmm * (nfmm + 1)) / 2;
            temp = (fbeg - f) / rhobeg;
            HQ(ih) = (GQ(nfmm) - temp) / rhobeg;
            GQ(nfmm) = half * (GQ(nfmm) + temp);
        }
    } else {
        // The off-diagonal second derivatives of the Lagrange functions and
        // of the initial model.
        ih = (ipt * (ipt - 1)) / 2 + jpt;
        if (xipt < zero)
            ipt = ipt + n;
        if (xjpt < zero)
            jpt = jpt + n;
        ZMAT(1, nfmm) = recip;
        ZMAT(nf, nfmm) = recip;
        ZMAT(ipt + 1, nfmm) = -recip;
        ZMAT(jpt + 1, nfmm) = -recip;
        HQ(ih) = (fbeg - FVAL(ipt + 1) - FVAL(jpt + 1) + f) / (xipt * xjpt);
    }
    if (nf < npt)
        goto L50;

    // The initial model is complete: the iterations begin.
    rho = rhobeg;
    delta = rho;
    idz = 1;
    diffa = zero;
    diffb = zero;
    itest = 0;
    xoptsq = zero;
    for (int i = 1; i <= n; ++i) {
        XOPT(i) = XPT(kopt, i);
        xoptsq = xoptsq + XOPT(i) * XOPT(i);
    }
L90:
    nfsav = nf;

    // The next trust region step and its length; knew = -1 when the next
    // value is to improve the model.
L100:
    knew = 0;
    trsapp_(n, npt, xopt, xpt, gq, hq, pq, &delta, d, w, &W(np), &W(np + n), &W(np + 2 * n), &crvmin);
    dsq = zero;
    for (int i = 1; i <= n; ++i)
        dsq = dsq + D(i) * D(i);
    dnorm = std::min(delta, std::sqrt(dsq));
    if (dnorm < half * rho) {
        knew = -1;
        delta = tenth * delta;
        ratio = -1.0;
        if (delta <= 1.5 * rho)
            delta = rho;
        if (nf <= nfsav + 2)
            goto L460;
        temp = 0.125 * crvmin * rho * rho;
        if (temp <= std::max(std::max(diffa, diffb), diffc))
            goto L460;
        goto L490;
    }

    // Shift xbase if xopt may be too far from it: first the changes to bmat
    // that do not depend on zmat.
L120:
    if (dsq <= 1.0e-3 * xoptsq) {
        tempq = 0.25 * xoptsq;
        for (int k = 1; k <= npt; ++k) {
            sum = zero;
            for (int i = 1; i <= n; ++i)
                sum = sum + XPT(k, i) * XOPT(i);
            temp = PQ(k) * sum;
            sum = sum - half * xoptsq;
            W(npt + k) = sum;
            for (int i = 1; i <= n; ++i) {
                GQ(i) = GQ(i) + temp * XPT(k, i);
                XPT(k, i) = XPT(k, i) - half * XOPT(i);
                VLAG(i) = BMAT(k, i);
                W(i) = sum * XPT(k, i) + tempq * XOPT(i);
                const int ip = npt + i;
                for (int j = 1; j <= i; ++j)
                    BMAT(ip, j) = BMAT(ip, j) + VLAG(i) * W(j) + W(i) * VLAG(j);
            }
        }

        // Then the revisions of bmat that depend on zmat.
        for (int k = 1; k <= nptm; ++k) {
            sumz = zero;
            for (int i = 1; i <= npt; ++i) {
                sumz = sumz + ZMAT(i, k);
                W(i) = W(npt + i) * ZMAT(i, k);
            }
            for (int j = 1; j <= n; ++j) {
                sum = tempq * sumz * XOPT(j);
                for (int i = 1; i <= npt; ++i)
                    sum = sum + W(i) * XPT(i, j);
                VLAG(j) = sum;
                if (k < idz)
                    sum = -sum;
                for (int i = 1; i <= npt; ++i)
                    BMAT(i, j) = BMAT(i, j) + sum * ZMAT(i, k);
            }
            for (int i = 1; i <= n; ++i) {
                const int ip = i + npt;
                temp = VLAG(i);
                if (k < idz)
                    temp = -temp;
                for (int j = 1; j <= i; ++j)
                    BMAT(ip, j) = BMAT(ip, j) + temp * VLAG(j);
            }
        }

        // The shift of xbase completed, with the changes to the parameters
        // of the quadratic model.
        ih = 0;
        for (int j = 1; j <= n; ++j) {
            W(j) = zero;
            for (int k = 1; k <= npt; ++k) {
                W(j) = W(j) + PQ(k) * XPT(k, j);
                XPT(k, j) = XPT(k, j) - half * XOPT(j);
            }
            for (int i = 1; i <= j; ++i) {
                ih = ih + 1;
                if (i < j)
                    GQ(j) = GQ(j) + HQ(ih) * XOPT(i);
                GQ(i) = GQ(i) + HQ(ih) * XOPT(j);
                HQ(ih) = HQ(ih) + W(i) * XOPT(j) + XOPT(i) * W(j);
                BMAT(npt + i, j) = BMAT(npt + j, i);
            }
        }
        for (int j = 1; j <= n; ++j) {
            XBASE(j) = XBASE(j) + XOPT(j);
            XOPT(j) = zero;
        }
        xoptsq = zero;
    }

    // The model step when knew is positive; bigden may choose another d
    // later if this one cancels badly in the denominator.
    if (knew > 0)
        newuoa_detail::biglag(n, npt, xopt, xpt, bmat, zmat, idz, ndim, knew, dstep, d, alpha, vlag, &VLAG(npt + 1), w,
                              &W(np), &W(np + n));

    // vlag and beta for the current d; the first npt components of
    // W_check are held in w.
    for (int k = 1; k <= npt; ++k) {
        suma = zero;
        sumb = zero;
        sum = zero;
        for (int j = 1; j <= n; ++j) {
            suma = suma + XPT(k, j) * D(j);
            sumb = sumb + XPT(k, j) * XOPT(j);
            sum = sum + BMAT(k, j) * D(j);
        }
        W(k) = suma * (half * suma + sumb);
        VLAG(k) = sum;
    }
    beta = zero;
    for (int k = 1; k <= nptm; ++k) {
        sum = zero;
        for (int i = 1; i <= npt; ++i)
            sum = sum + ZMAT(i, k) * W(i);
        if (k < idz) {
            beta = beta + sum * sum;
            sum = -sum;
        } else {
            beta = beta - sum * sum;
        }
        for (int i = 1; i <= npt; ++i)
            VLAG(i) = VLAG(i) + sum * ZMAT(i, k);
    }
    bsum = zero;
    dx = zero;
    for (int j = 1; j <= n; ++j) {
        sum = zero;
        for (int i = 1; i <= npt; ++i)
            sum = sum + W(i) * BMAT(i, j);
        bsum = bsum + sum * D(j);
        const int jp = npt + j;
        for (int k = 1; k <= n; ++k)
            sum = sum + BMAT(jp, k) * D(k);
        VLAG(jp) = sum;
        bsum = bsum + sum * D(j);
        dx = dx + D(j) * XOPT(j);
    }
    beta = dx * dx + dsq * (xoptsq + dx + dx + half * dsq) + beta - bsum;
    VLAG(kopt) = VLAG(kopt) + one;

    // An alternative model step from bigden (xnew as working space) when
    // the cancellation in the denominator is unacceptable.
    if (knew > 0) {
        temp = one + alpha * beta / (VLAG(knew) * VLAG(knew));
        if (std::fabs(temp) <= 0.8)
            bigden_(n, npt, xopt, xpt, bmat, zmat, &idz, &ndim, &kopt, &knew, d, w, vlag, &beta, xnew, &W(ndim + 1),
                    &W(6 * ndim + 1));
    }

    // The next value of the objective function.
L290:
    for (int i = 1; i <= n; ++i)
        XNEW(i) = XOPT(i) + D(i);
    nf = nf + 1;
L310:
    // The limit is tested before x is written, so that x keeps the last
    // evaluated point when no further evaluation is allowed.
    if (nf > nftest) {
        nf = nf - 1;
        goto L530;
    }
    if (nf <= npt) {
        for (int j = 1; j <= n; ++j)
            X(j) = XPT(nf, j) + XBASE(j);
    } else {
        for (int i = 1; i <= n; ++i)
            X(i) = XBASE(i) + XNEW(i);
    }
    f = objective(n, x);
    if (nf <= npt)
        goto L70;
    if (knew == -1)
        goto L530;

    // The change in F that the model predicts for the step d, and the error
    // of this prediction.
    vquad = zero;
    ih = 0;
    for (int j = 1; j <= n; ++j) {
        vquad = vquad + D(j) * GQ(j);
        for (int i = 1; i <= j; ++i) {
            ih = ih + 1;
            temp = D(i) * XNEW(j) + D(j) * XOPT(i);
            if (i == j)
                temp = half * temp;
            vquad = vquad + temp * HQ(ih);
        }
    }
    for (int k = 1; k <= npt; ++k)
        vquad = vquad + PQ(k) * W(k);
    diff = f - fopt - vquad;
    diffc = diffb;
    diffb = diffa;
    diffa = std::fabs(diff);
    if (dnorm > rho)
        nfsav = nf;

    // fopt and xopt when the new F is the least value so far; knew positive
    // means d was not a trust region step.
    fsave = fopt;
    if (f < fopt) {
        fopt = f;
        xoptsq = zero;
        for (int i = 1; i <= n; ++i) {
            XOPT(i) = XNEW(i);
            xoptsq = xoptsq + XOPT(i) * XOPT(i);
        }
    }
    ksave = knew;
    if (knew > 0)
        goto L410;

    // The next delta after a trust region step; a step that fails to reduce
    // the model ends the run.
    if (vquad >= zero)
        goto L530;
    ratio = (f - fsave) / vquad;
    if (ratio <= tenth) {
        delta = half * dnorm;
    } else if (ratio <= 0.7) {
        delta = std::max(half * delta, dnorm);
    } else {
        delta = std::max(half * delta, dnorm + dnorm);
    }
    if (delta <= 1.5 * rho)
        delta = rho;

    // knew: the index of the next interpolation point to be deleted.
    rhosq = std::max(tenth * delta, rho);
    rhosq = rhosq * rhosq;
    ktemp = 0;
    detrat = zero;
    if (f >= fsave) {
        ktemp = kopt;
        detrat = one;
    }
    for (int k = 1; k <= npt; ++k) {
        hdiag = zero;
        for (int j = 1; j <= nptm; ++j) {
            temp = one;
            if (j < idz)
                temp = -one;
            hdiag = hdiag + temp * ZMAT(k, j) * ZMAT(k, j);
        }
        temp = std::fabs(beta * hdiag + VLAG(k) * VLAG(k));
        distsq = zero;
        for (int j = 1; j <= n; ++j)
            distsq = distsq + (XPT(k, j) - XOPT(j)) * (XPT(k, j) - XOPT(j));
        if (distsq > rhosq)
            temp = temp * (distsq / rhosq) * (distsq / rhosq) * (distsq / rhosq);
        if (temp > detrat && k != ktemp) {
            detrat = temp;
            knew = k;
        }
    }
    if (knew == 0)
        goto L460;

    // bmat, zmat and idz updated so that the knew-th point can move; the
    // model update begins with the explicit second derivatives.
L410:
    newuoa_detail::update(n, npt, bmat, zmat, idz, ndim, vlag, beta, knew, w);
    FVAL(knew) = f;
    ih = 0;
    for (int i = 1; i <= n; ++i) {
        temp = PQ(knew) * XPT(knew, i);
        for (int j = 1; j <= i; ++j) {
            ih = ih + 1;
            HQ(ih) = HQ(ih) + temp * XPT(knew, j);
        }
    }
    PQ(knew) = zero;

    // The other second derivative parameters, then the gradient of the
    // model; the new interpolation point is included.
    for (int j = 1; j <= nptm; ++j) {
        temp = diff * ZMAT(knew, j);
        if (j < idz)
            temp = -temp;
        for (int k = 1; k <= npt; ++k)
            PQ(k) = PQ(k) + temp * ZMAT(k, j);
    }
    gqsq = zero;
    for (int i = 1; i <= n; ++i) {
        GQ(i) = GQ(i) + diff * BMAT(knew, i);
        gqsq = gqsq + GQ(i) * GQ(i);
        XPT(knew, i) = XNEW(i);
    }

    // After a trust region step that changes F little, the gradient of the
    // least Frobenius norm interpolant at xbase goes to w (vlag holds the
    // right hand sides); it may replace the model.
    if (ksave == 0 && delta == rho) {
        if (std::fabs(ratio) > 1.0e-2) {
            itest = 0;
        } else {
            for (int k = 1; k <= npt; ++k)
                VLAG(k) = FVAL(k) - FVAL(kopt);
            gisq = zero;
            for (int i = 1; i <= n; ++i) {
                sum = zero;
                for (int k = 1; k <= npt; ++k)
                    sum = sum + BMAT(k, i) * VLAG(k);
                gisq = gisq + sum * sum;
                W(i) = sum;
            }

            // The replacement, when the test is satisfied.
            itest = itest + 1;
            if (gqsq < 1.0e2 * gisq)
                itest = 0;
            if (itest >= 3) {
                for (int i = 1; i <= n; ++i)
                    GQ(i) = W(i);
                for (ih = 1; ih <= nh; ++ih)
                    HQ(ih) = zero;
                for (int j = 1; j <= nptm; ++j) {
                    W(j) = zero;
                    for (int k = 1; k <= npt; ++k)
                        W(j) = W(j) + VLAG(k) * ZMAT(k, j);
                    if (j < idz)
                        W(j) = -W(j);
                }
                for (int k = 1; k <= npt; ++k) {
                    PQ(k) = zero;
                    for (int j = 1; j <= nptm; ++j)
                        PQ(k) = PQ(k) + ZMAT(k, j) * W(j);
                }
                itest = 0;
            }
        }
    }
    if (f < fsave)
        kopt = knew;

    // Another trust region step after a sufficient decrease of F, or after
    // a model step.
    if (f <= fsave + tenth * vquad)
        goto L100;
    if (ksave > 0)
        goto L100;

    // Otherwise, whether the interpolation points are close enough to the
    // best point so far.
    knew = 0;
L460:
    distsq = 4.0 * delta * delta;
    for (int k = 1; k <= npt; ++k) {
        sum = zero;
        for (int j = 1; j <= n; ++j)
            sum = sum + (XPT(k, j) - XOPT(j)) * (XPT(k, j) - XOPT(j));
        if (sum > distsq) {
            knew = k;
            distsq = sum;
        }
    }

    // A far point: dstep for the model step of the next iteration.
    if (knew > 0) {
        dstep = std::max(std::min(tenth * std::sqrt(distsq), half * delta), rho);
        dsq = dstep * dstep;
        goto L120;
    }
    if (ratio > zero)
        goto L100;
    if (std::max(delta, dnorm) > rho)
        goto L100;

    // The iterations at this rho are complete: the next rho and delta.
L490:
    if (rho > rhoend) {
        delta = half * rho;
        ratio = rho / rhoend;
        if (ratio <= 16.0) {
            rho = rhoend;
        } else if (ratio <= 250.0) {
            rho = std::sqrt(ratio) * rhoend;
        } else {
            rho = tenth * rho;
        }
        delta = std::max(delta, rho);
        goto L90;
    }

    // One more Newton-Raphson step when the last one was too short to have
    // been tried.
    if (knew == -1)
        goto L290;
L530:
    // Stopped during the initial evaluations: xopt is not set yet, so the
    // best point so far is taken from xpt.
    if (nf < npt) {
        for (int i = 1; i <= n; ++i)
            XOPT(i) = XPT(kopt, i);
    }
    if (fopt <= f) {
        for (int i = 1; i <= n; ++i)
            X(i) = XBASE(i) + XOPT(i);
        f = fopt;
    }
    return f;
#undef X
#undef XBASE
#undef XOPT
#undef XNEW
#undef XPT
#undef FVAL
#undef GQ
#undef HQ
#undef PQ
#undef BMAT
#undef ZMAT
#undef D
#undef VLAG
#undef W
}

#undef NEWUOA_V
#undef NEWUOA_M

#endif
