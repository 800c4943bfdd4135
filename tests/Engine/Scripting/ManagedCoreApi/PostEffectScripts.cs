using System;
using OrvikEngine;

namespace CoreApi
{
    // The post-effect calls one case at a time; each case names its own compositor.
    public class EffectCases : PostEffect
    {
        public string EnabledFollowsSet()
        {
            Create("Cases.Enabled");
            enabled = false;
            string first = enabled.ToString();
            enabled = true;
            string second = enabled.ToString();
            enabled = false;
            return first + "," + second + "," + enabled;
        }

        public string CameraBeforeEnable()
        {
            Create("Cases.Camera");
            string before = camera == null ? "null" : "camera";
            enabled = true;
            return before + "," + (camera == null ? "null" : "camera");
        }

        public string TechniqueBeforeCreate() { return CreateTechnique() == null ? "null" : "technique"; }

        public string TwoTechniques()
        {
            Create("Cases.Techniques");
            PostEffectTechnique a = CreateTechnique();
            PostEffectTechnique b = CreateTechnique();
            return (a != b ? "two" : "one") + "," + (a.finalPass != null && b.finalPass != null ? "finals" : "no finals") +
                   "," + (a.finalPass != b.finalPass ? "distinct" : "shared");
        }

        public string NewTexture()
        {
            Create("Cases.Texture");
            PostEffectTexture t = CreateTechnique().CreateTexture("rt0");
            string fresh = t.width + "x" + t.height + " " + t.targetWidthScaled + "x" + t.targetHeightScaled + " '" +
                           t.referenceTarget + "' '" + t.referenceName + "'";
            t.width = 64;
            t.height = -5;
            t.targetWidthScaled = 0.5f;
            t.referenceTarget = "Other";
            t.referenceName = "tex";
            return fresh + "; " + t.width + "x" + t.height + " " + t.targetWidthScaled + " " + t.referenceTarget + "/" +
                   t.referenceName;
        }

        public string NewPass()
        {
            Create("Cases.Pass");
            PostEffectPass p = CreateTechnique().finalPass.CreatePass();
            string fresh = (p.materialName == null ? "null" : p.materialName) + " " + p.passType + " " + p.identifier;
            p.identifier = 7;
            p.passType = PostEffectPass.PassType.Clear;
            p.passType = (PostEffectPass.PassType)9;
            p.materialName = "Nope";
            return fresh + "; " + (p.materialName == null ? "null" : p.materialName) + " " + p.passType + " " + p.identifier;
        }

        public string TargetPass()
        {
            Create("Cases.Target");
            PostEffectTargetPass t = CreateTechnique().CreateTargetPass();
            string fresh = t.inputMode + " " + t.onlyInitial + " '" + t.output + "'";
            t.inputMode = PostEffectTargetPass.InputMode.Previous;
            t.inputMode = (PostEffectTargetPass.InputMode)5;
            t.onlyInitial = true;
            t.output = "rt0";
            return fresh + "; " + t.inputMode + " " + t.onlyInitial + " '" + t.output + "'";
        }

        public string CreateTwice()
        {
            Create("Cases.Twice");
            CreateTechnique();
            Create("Cases.Twice");
            return CreateTechnique() == null ? "lost" : "kept";
        }

        public string DestroyNeverEnabled()
        {
            Create("Cases.Kept");
            Destroy(this);
            return CreateTechnique() == null ? "cleared" : "kept";
        }
    }

    // A full-screen pass with identifier 7 on its camera; notes what each callback receives.
    public class SevenEffect : PostEffect
    {
        void Start()
        {
            Create("Seven");
            PostEffectPass pass = CreateTechnique().finalPass.CreatePass();
            pass.identifier = 7;
            pass.materialName = "PostTest/Flat";
            enabled = true;
        }

        protected override void OnMaterialRender(int passId, Material material)
        {
            Notes.log += passId + (material != null ? "m" : "-") + ";";
        }

        public void Remove() { Destroy(this); }
    }

    public class ThrowingEffect : PostEffect
    {
        void Start()
        {
            Create("Throwing");
            PostEffectPass pass = CreateTechnique().finalPass.CreatePass();
            pass.materialName = "PostTest/Flat";
            enabled = true;
        }

        protected override void OnMaterialRender(int passId, Material material)
        {
            throw new InvalidOperationException("no parameters for pass " + passId);
        }

        public void Remove() { Destroy(this); }
    }
}
